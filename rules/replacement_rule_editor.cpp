#include "rules/replacement_rule_editor.h"

#include <algorithm>

#include "common/codec.h"
#include "store/savepoint.h"
#include "viewer/sokr_rule_cache.h"

namespace mirvaly {
namespace {

const char* const kSavepoint = "REPL_CATEGORY";
const char* const kInsertRule =
    "insert into REPL\n"
    "  (NAME, NUM, REPL, TEXT)\n"
    "values\n"
    "  (?, ?, ?, ?)";

// An empty cell is stored as NULL, as the grid's data layer stores it.
Value textOrNull(const std::string& text) {
    return text.empty() ? Value::null() : Value::text(text);
}

const char* columnTitle(int column) {
    switch (column) {
        case kReplCategory:
            return "Категория";
        case kReplPattern:
            return "Найти";
        default:
            return "Заменить";
    }
}

}  // namespace

ReplacementRuleEditor::ReplacementRuleEditor(Database& database, UserPrompts& prompts)
    : m_database(database), m_prompts(prompts), m_rows(1) {}

void ReplacementRuleEditor::show(bool handOff) {
    if (handOff)
        return;
    readCategories();
    m_categoryText = m_categories.empty() ? std::string() : m_categories.front();
    loadCategory();
}

void ReplacementRuleEditor::readCategories() {
    m_categories = loadReplacementCategories(m_database);
}

void ReplacementRuleEditor::changeCategoryText(const std::string& text) {
    m_categoryText = text;
    loadCategory();
}

// The grid keeps its rows when the category has no rules: they are then
// still another category's, which the name check of save() refuses to store.
// No category has a name longer than NAME holds (the engine would refuse to
// compare with one), so typing such a name just keeps the grid.
void ReplacementRuleEditor::loadCategory() {
    if (m_categoryText.size() > kNameLength)
        return;
    const QueryResult result = m_database.query("select * from REPL where NAME = ? order by NUM ",
                                                {Value::text(m_categoryText)});
    if (result.rows.empty())
        return;
    const int name = result.column("NAME");
    const int pattern = result.column("TEXT");
    const int replacement = result.column("REPL");
    m_rows.clear();
    for (const Row& row : result.rows) {
        ReplacementGridRow gridRow;
        gridRow.cells[kReplNumber] = std::to_string(m_rows.size() + 1);
        gridRow.cells[kReplCategory] = row.at(name).asText();
        gridRow.cells[kReplPattern] = row.at(pattern).asText();
        gridRow.cells[kReplReplacement] = row.at(replacement).asText();
        m_rows.push_back(std::move(gridRow));
    }
    m_currentRow = std::min(m_currentRow, rowCount() - 1);
}

const std::string& ReplacementRuleEditor::cell(int row, int column) const {
    static const std::string empty;
    if (row < 0 || row >= rowCount() || column < 0 || column >= kReplColumnCount)
        return empty;
    return m_rows[row].cells[column];
}

void ReplacementRuleEditor::setCell(int row, int column, std::string text) {
    if (row < 0 || row >= rowCount() || column <= kReplNumber || column >= kReplColumnCount)
        return;
    m_rows[row].cells[column] = std::move(text);
}

void ReplacementRuleEditor::moveRow(int from, int to) {
    if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount() || from == to)
        return;
    ReplacementGridRow moved = std::move(m_rows[from]);
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, std::move(moved));
    if (m_currentRow == from)
        m_currentRow = to;
}

void ReplacementRuleEditor::setCurrent(int row, int column) {
    m_currentRow = std::clamp(row, 0, rowCount() - 1);
    m_currentColumn = std::clamp(column, static_cast<int>(kReplCategory), kReplColumnCount - 1);
}

void ReplacementRuleEditor::addRow() {
    ReplacementGridRow added;
    added.cells[kReplCategory] = m_categoryText;
    m_rows.insert(m_rows.begin() + m_currentRow + 1, std::move(added));
    m_currentRow += 1;
    m_currentColumn = kReplPattern;
}

void ReplacementRuleEditor::deleteRow() {
    if (rowCount() > 1) {
        m_rows.erase(m_rows.begin() + m_currentRow);
        m_currentRow = std::min(m_currentRow, rowCount() - 1);
        return;
    }
    m_database.execute("delete from REPL where NAME = ? ", {Value::text(m_categoryText)});
    show();
}

bool ReplacementRuleEditor::save() {
    if (m_rows.front().cells[kReplCategory] != m_categoryText) {
        m_prompts.inform(cp("Название категории в таблице и выпадающем списке должны совпадать!"),
                         cp("Ошибка сохранения!"), PromptIcon::None, true);
        return false;
    }
    if (!lengthsFit())
        return false;
    if (!m_prompts.askYesNo(cp("Сохранить внесенные Вами изменения."), cp("Продолжить действие ?")))
        return false;
    rewriteCategory();
    loadCategory();
    return true;
}

// Saving stores the rows of the combo's category that have a pattern; a row
// renamed to another category or left without a pattern is dropped.
bool ReplacementRuleEditor::isSaved(int row) const {
    const ReplacementGridRow& r = m_rows[row];
    return r.cells[kReplCategory] == m_categoryText && !r.cells[kReplPattern].empty();
}

// The rows save() would store, measured against REPL's columns before
// anything is deleted.
bool ReplacementRuleEditor::lengthsFit() {
    for (int i = 0; i < rowCount(); ++i) {
        if (!isSaved(i))
            continue;
        const ReplacementGridRow& row = m_rows[i];
        for (int column : {kReplCategory, kReplPattern, kReplReplacement}) {
            const size_t limit = column == kReplCategory ? kNameLength : kTextLength;
            const size_t length = row.cells[column].size();
            if (length <= limit)
                continue;
            m_prompts.inform(cp("Строка ") + std::to_string(i + 1) + cp(", столбец \"") +
                                 cp(columnTitle(column)) + cp("\": допускается не более ") +
                                 std::to_string(limit) + cp(" символов, а введено ") +
                                 std::to_string(length) + cp(". Категория не сохранена."),
                             cp("Ошибка сохранения!"), PromptIcon::None, true);
            return false;
        }
    }
    return true;
}

// The category deleted and the grid's rows of it inserted with their row
// numbers, as one unit: a refused insertion brings the old rules back.
void ReplacementRuleEditor::rewriteCategory() {
    Savepoint savepoint(m_database, kSavepoint);
    m_database.execute("delete from REPL where NAME = ? ", {Value::text(m_categoryText)});
    for (int i = 0; i < rowCount(); ++i) {
        if (!isSaved(i))
            continue;
        const ReplacementGridRow& row = m_rows[i];
        m_database.execute(
            kInsertRule,
            {textOrNull(row.cells[kReplCategory]), Value::integer(i + 1),
             textOrNull(row.cells[kReplReplacement]), textOrNull(row.cells[kReplPattern])});
    }
    savepoint.keep();
}

bool ReplacementRuleEditor::newCategory() {
    const std::string& currentCategory = m_rows[m_currentRow].cells[kReplCategory];
    const std::string caption = cp("Ошибка создания новой категории!");
    if (m_categoryText.empty() || m_categoryText == currentCategory) {
        m_prompts.inform(cp("Сначала введите название создаваемой категории и потом нажмите "
                            "клавишу [Нов. кат.]"),
                         caption, PromptIcon::None, true);
        return false;
    }
    if (refuseLongName(caption))
        return false;
    m_database.execute("insert into REPL (NAME, TEXT, REPL) VALUES (?, ?, ?)",
                       {Value::text(m_categoryText), Value::text(cp("Введите фразу для поиска")),
                        Value::text(cp("Введите чем заменить найденную фразу"))});
    readCategories();
    loadCategory();
    return true;
}

// A name longer than NAME holds would be refused by the database; the person
// is told why instead.
bool ReplacementRuleEditor::refuseLongName(const std::string& caption) {
    if (m_categoryText.size() <= kNameLength)
        return false;
    m_prompts.inform(cp("Название категории не может быть длиннее ") + std::to_string(kNameLength) +
                         cp(" символов."),
                     caption, PromptIcon::None, true);
    return true;
}

}  // namespace mirvaly
