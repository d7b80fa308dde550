#pragma once

// The replacement rule editor without its window (TAutoReplace): the rules of
// one category of REPL in a grid that is edited in memory, and the buttons
// that load, save, extend and shorten it.
//
//   ReplacementRuleEditor editor(database, prompts);
//   editor.show();                        // the categories, the first one loaded
//   editor.setCell(0, kReplPattern, ...); // in-place editing
//   editor.save();                        // the question, then the category rewritten
//
// Contract:
// - The grid holds rule rows only (the header row is the window's); there is
//   always at least one. Loading a category replaces the rows with its rules
//   when it has any and leaves the grid as it was when it has none.
// - Category names go into SQL as bound parameters, so any name works.
// - Saving rewrites the category all or nothing: the lengths are checked
//   against the columns first (a refusal names the row and the column), and
//   the deletion and the insertions run under one savepoint, undone together
//   when the database refuses one of them.
// - Refusals and questions go through UserPrompts. Database failures throw
//   DatabaseError; the grid and the stored rules stay as they were.
// - Nothing is committed here: the rules change in the application
//   transaction, where the viewer sees them at once.
// - The database and the prompts outlive the editor. Texts are Windows-1251.

#include <string>
#include <vector>

#include "common/user_prompts.h"
#include "store/database.h"

namespace mirvaly {

// The grid's columns (StringGrid1): the row's number as loaded, the category
// (NAME), the pattern (TEXT) and the replacement (REPL).
enum ReplColumn { kReplNumber = 0, kReplCategory = 1, kReplPattern = 2, kReplReplacement = 3 };
inline constexpr int kReplColumnCount = 4;

struct ReplacementGridRow {
    std::string cells[kReplColumnCount];
};

class ReplacementRuleEditor {
public:
    // The lengths of REPL's text columns.
    static constexpr size_t kNameLength = 20;
    static constexpr size_t kTextLength = 250;

    ReplacementRuleEditor(Database& database, UserPrompts& prompts);

    // FormShow: the category list read again, its first name made the combo
    // text and loaded. Nothing at all for the downloaded update (`handOff`).
    void show(bool handOff = false);

    // ComboBox1: the list of categories and the text the person sees or typed.
    const std::vector<std::string>& categories() const { return m_categories; }
    const std::string& categoryText() const { return m_categoryText; }
    // ComboBox1Change: a choice from the list or a keystroke; the category of
    // that name is loaded.
    void changeCategoryText(const std::string& text);

    // StringGrid1's rule rows; grid row k of the window is index k - 1 here.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    const std::string& cell(int row, int column) const;
    // In-place editing; the number column and cells outside the grid are not
    // editable and change nothing.
    void setCell(int row, int column, std::string text);
    // A row dragged to another place: taken out at `from`, put in at `to`.
    void moveRow(int from, int to);

    // The grid's cursor, kept inside the rows.
    int currentRow() const { return m_currentRow; }
    int currentColumn() const { return m_currentColumn; }
    void setCurrent(int row, int column);

    // "Доб. строку": an empty row after the current one with the combo text
    // as its category; it becomes current, at the pattern column.
    void addRow();
    // "Удалить": the current row leaves the grid; when it is the only one,
    // the whole category is deleted from the database at once and the editor
    // shown again.
    void deleteRow();
    // "Сохранить": the name check, the question, the length check, then the
    // category rewritten from the grid and loaded again. True when stored.
    bool save();
    // "Нов. кат.": a placeholder rule stored under the combo text, the list
    // read again and the new category loaded. False when refused.
    bool newCategory();

private:
    void readCategories();
    void loadCategory();
    bool isSaved(int row) const;
    bool lengthsFit();
    void rewriteCategory();
    bool refuseLongName(const std::string& caption);

    Database& m_database;
    UserPrompts& m_prompts;
    std::vector<std::string> m_categories;
    std::string m_categoryText;
    std::vector<ReplacementGridRow> m_rows;
    int m_currentRow = 0;
    int m_currentColumn = kReplCategory;
};

}  // namespace mirvaly
