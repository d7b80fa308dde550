#include "rules/abbreviation_rule_editor.h"

#include <algorithm>
#include <charconv>

#include "common/codec.h"
#include "common/text.h"
#include "store/savepoint.h"
#include "sync/standard_rules.h"
#include "sync/sync_texts.h"

namespace mirvaly {
namespace {

// A whole number for PRIOR (INTEGER), NULL when empty; nothing for anything
// else, which the grid refuses.
std::optional<Value> parsePrior(const std::string& text) {
    const std::string_view digits = trimmed(text);
    if (digits.empty())
        return Value::null();
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return Value::integer(number);
}

std::vector<RowColumn> sokrColumns() {
    RowColumn prior{"PRIOR", cp("Номер"), 60};
    prior.parse = parsePrior;
    return {
        prior,
        {"FIND_TYPE", cp("Найти текст."), 260},
        {"SP_TYPE", cp("Присвоить тип."), 200},
        {"ZONE_FIND", cp("Зона поиска"), 90},
        {"DEYSTVIE", cp("Другое действие"), 110},
    };
}

// The table's own statements, by the row's key.
RowWriteBack sokrWriteBack() {
    return {
        {"update SOKR set ID = ?, FIND_TYPE = ?, SP_TYPE = ?, PRIOR = ?, DEYSTVIE = ?, "
         "ZONE_FIND = ? where ID = ?",
         {"ID", "FIND_TYPE", "SP_TYPE", "PRIOR", "DEYSTVIE", "ZONE_FIND", "OLD_ID"}},
        {"insert into SOKR (ID, FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND) values (?, ?, ?, "
         "?, ?, ?)",
         {"ID", "FIND_TYPE", "SP_TYPE", "PRIOR", "DEYSTVIE", "ZONE_FIND"}},
        {"delete from SOKR where ID = ?", {"OLD_ID"}},
    };
}

// No rule holds a text longer than SP_TYPE's 255 characters, so a search text
// cut after 256 finds what the whole one finds: nothing when it is longer.
constexpr size_t kSearchLength = 256;
// The longest pattern containing() makes of such a text; the parameter is
// cast to it, as the engine would otherwise take the column's own length.
constexpr size_t kPatternLength = 2 * kSearchLength + 2;

// A LIKE pattern that finds `text` anywhere, its "%" and "_" taken as
// themselves (escaped with "\", which the filter names as its escape).
std::string containing(std::string_view text) {
    std::string pattern = "%";
    for (char c : text.substr(0, kSearchLength)) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

// The column a search or sort field item names; empty for another text.
std::string fieldColumn(const std::string& item) {
    static const char* const kColumns[] = {"FIND_TYPE", "SP_TYPE", "PRIOR"};
    const auto& items = AbbreviationRuleEditor::fieldItems();
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? std::string() : kColumns[it - items.begin()];
}

}  // namespace

// While the restore waits for the service.
class AbbreviationRuleEditor::Busy {
public:
    explicit Busy(bool& flag) : m_flag(flag) { m_flag = true; }
    ~Busy() { m_flag = false; }

private:
    bool& m_flag;
};

AbbreviationRuleEditor::AbbreviationRuleEditor(AbbreviationEditorContext context)
    : m_ctx(std::move(context)), m_rows(m_ctx.database, sokrColumns(), sokrWriteBack()) {
    applySearch({}, fieldItems()[0], fieldItems()[2]);
}

const std::vector<std::string>& AbbreviationRuleEditor::fieldItems() {
    static const std::vector<std::string> items = {cp("Типу передачи"), cp("Присваиваему типу"),
                                                   cp("Приоритету")};
    return items;
}

void AbbreviationRuleEditor::show(bool handOff) {
    if (handOff || m_busy)
        return;
    m_rememberedPosition = 1;
    reopen();
}

void AbbreviationRuleEditor::close() {
    if (m_busy)
        return;
    post();
    m_rows.clear();
    m_current = -1;
}

// ---- the list

void AbbreviationRuleEditor::setSearch(const std::string& text, const std::string& searchField,
                                       const std::string& sortField) {
    if (m_busy)
        return;
    post();
    applySearch(text, searchField, sortField);
    reopen();
}

void AbbreviationRuleEditor::applySearch(const std::string& text, const std::string& searchField,
                                         const std::string& sortField) {
    if (const std::string column = fieldColumn(searchField); !column.empty()) {
        m_filter = " " + column + " LIKE cast(? as varchar(" + std::to_string(kPatternLength) +
                   ")) ESCAPE '\\' ";
        m_filterParams = {Value::text(containing(text))};
    }
    if (const std::string column = fieldColumn(sortField); !column.empty())
        m_sort = " order by " + column + " ";
}

std::string AbbreviationRuleEditor::listStatement() const {
    return "select * from SOKR" + (m_filter.empty() ? std::string() : " where" + m_filter) + m_sort;
}

QueryResult AbbreviationRuleEditor::readList() {
    return m_ctx.database.query(listStatement(), m_filterParams);
}

void AbbreviationRuleEditor::load(QueryResult list, int current, RowState state) {
    m_fields = list.columns;
    const int count = static_cast<int>(list.rows.size());
    m_rows.load(std::move(list));
    m_current = count == 0 ? -1 : std::clamp(current, 0, count - 1);
    m_state = state;
}

void AbbreviationRuleEditor::reopen() {
    reopenAt(0);
}

void AbbreviationRuleEditor::reopenAt(int position) {
    load(readList(), position, RowState::Browse);
}

// ---- rows

void AbbreviationRuleEditor::moveTo(int row) {
    if (m_busy || row == m_current || row < 0 || row >= m_rows.rowCount())
        return;
    post();
    // The list was read again if a row was posted; the cursor still goes to
    // the row the person chose, as far as the list reaches.
    m_current = std::min(row, m_rows.rowCount() - 1);
}

bool AbbreviationRuleEditor::editCell(int row, int column, const std::string& text) {
    if (m_busy || row != m_current || row < 0 || column < 0 || column >= m_rows.columnCount())
        return false;
    const RowColumn& c = m_rows.columns()[column];
    const std::optional<Value> value =
        c.parse ? c.parse(text) : (text.empty() ? Value::null() : Value::text(text));
    if (!value)
        return false;
    if (*value == m_rows.field(row, c.field))
        return true;
    if (m_state == RowState::Browse) {
        m_editBackup = rowValues(row);
        m_state = RowState::Edit;
    }
    m_rows.setField(row, c.field, *value);
    return true;
}

// After a post the list is read again in its filter and order, its first row
// current.
void AbbreviationRuleEditor::post() {
    if (m_state == RowState::Edit)
        m_rows.post(m_current);
    else if (m_state == RowState::Insert)
        m_rows.appendRow(rowValues(m_current));
    else
        return;
    reopen();
}

Row AbbreviationRuleEditor::rowValues(int row) const {
    Row values;
    for (const std::string& name : m_fields)
        values.push_back(m_rows.field(row, name));
    return values;
}

int64_t AbbreviationRuleEditor::nextId() {
    const QueryResult r = m_ctx.database.query("select gen_id(GEN_SOKR_ID, 1) from RDB$DATABASE");
    return r.rows.at(0).at(0).asInteger();
}

// A new row for `list` at `at`, with a key from the generator and the number
// `prior`; the other fields from `fields` (by name) or NULL.
void AbbreviationRuleEditor::startRow(QueryResult list, int at, int64_t prior,
                                      const std::vector<std::pair<std::string, Value>>& fields) {
    Row row(list.columns.size());
    const auto set = [&](std::string_view name, Value value) {
        const int index = list.column(name);
        if (index >= 0)
            row[index] = std::move(value);
    };
    set("ID", Value::integer(nextId()));
    set("PRIOR", Value::integer(prior));
    for (const auto& [name, value] : fields)
        set(name, value);
    at = std::clamp(at, 0, static_cast<int>(list.rows.size()));
    list.rows.insert(list.rows.begin() + at, std::move(row));
    load(std::move(list), at, RowState::Insert);
}

// ---- the buttons

void AbbreviationRuleEditor::refresh() {
    if (m_busy)
        return;
    if (m_state != RowState::Browse) {
        m_ctx.prompts.inform(
            cp("Данные находятся в режиме редактирования (Операция невозможна) !!!"),
            kApplicationTitle, PromptIcon::None, false);
        return;
    }
    m_rememberedPosition = m_current + 1;
    reopenAt(m_rememberedPosition);
}

// The new rule follows the rule that was current when the button was
// pressed, found again by its key after the pending row was posted (which
// reads the list again); the remembered row number serves when the list no
// longer shows it.
void AbbreviationRuleEditor::insertRule() {
    if (m_busy)
        return;
    const int remembered = m_current + 1;
    const Value key = m_rows.field(m_current, "ID");
    const int64_t prior = m_rows.field(m_current, "PRIOR").asInteger();
    post();
    m_ctx.database.execute("update SOKR set PRIOR=PRIOR+1 where PRIOR> ?", {Value::integer(prior)});
    QueryResult list = readList();
    int at = remembered;
    const int id = list.column("ID");
    for (size_t i = 0; i < list.rows.size() && !key.isNull(); ++i)
        if (list.rows[i][id] == key)
            at = static_cast<int>(i) + 1;
    startRow(std::move(list), at, prior + 1, {});
}

void AbbreviationRuleEditor::pickForMove(int row) {
    if (m_busy || row < 0 || row >= m_rows.rowCount())
        return;
    const Value prior = m_rows.field(row, "PRIOR");
    if (prior.isNull())
        return;
    MoveChoice& choice = m_moveChoice;
    if (!choice.prior) {
        choice = {m_rows.field(row, "FIND_TYPE"),
                  m_rows.field(row, "SP_TYPE"),
                  m_rows.field(row, "DEYSTVIE"),
                  m_rows.field(row, "ZONE_FIND"),
                  prior.asInteger(),
                  std::nullopt};
    } else if (!choice.target) {
        if (prior.asInteger() == *choice.prior) {
            m_ctx.prompts.inform(cp("Номера не могут совпадать !!!"), kApplicationTitle,
                                 PromptIcon::None, false);
            clearMoveChoice();
        } else {
            choice.target = prior.asInteger();
        }
    } else {
        clearMoveChoice();
    }
}

void AbbreviationRuleEditor::clearMoveChoice() {
    m_moveChoice.prior.reset();
    m_moveChoice.target.reset();
}

std::string AbbreviationRuleEditor::moveNumberText() const {
    return m_moveChoice.prior ? std::to_string(*m_moveChoice.prior) : std::string();
}

std::string AbbreviationRuleEditor::afterNumberText() const {
    return m_moveChoice.target ? std::to_string(*m_moveChoice.target) : std::string();
}

void AbbreviationRuleEditor::move() {
    if (m_busy)
        return;
    if (!m_moveChoice.prior || !m_moveChoice.target) {
        m_ctx.prompts.inform(cp("Не все номера указаны !"), kApplicationTitle, PromptIcon::None,
                             false);
        return;
    }
    post();
    const int remembered = m_current + 1;
    try {
        moveUnderSavepoint(remembered);
    } catch (...) {
        reopenAt(remembered);
        throw;
    }
    clearMoveChoice();
}

// Every rule with the moved number goes, the rules after the target move up
// by one, and the remembered rule comes back after the target with a new
// key: all of it, or none of it when the database refuses a step.
void AbbreviationRuleEditor::moveUnderSavepoint(int remembered) {
    Database& db = m_ctx.database;
    const MoveChoice& choice = m_moveChoice;
    Savepoint savepoint(db, "SOKR_MOVE");
    db.execute("delete from SOKR where PRIOR= ?", {Value::integer(*choice.prior)});
    db.execute("update SOKR set PRIOR=PRIOR+1 where PRIOR> ?", {Value::integer(*choice.target)});
    startRow(readList(), remembered, *choice.target + 1,
             {{"FIND_TYPE", choice.findType},
              {"SP_TYPE", choice.spType},
              {"ZONE_FIND", choice.zoneFind},
              {"DEYSTVIE", choice.deystvie}});
    post();
    savepoint.keep();
}

void AbbreviationRuleEditor::deleteCurrent() {
    if (m_busy || m_current < 0)
        return;
    if (m_state == RowState::Insert) {
        discardPending();
        return;
    }
    m_rows.removeRow(m_current);
    m_state = RowState::Browse;
    m_current = std::min(m_current, m_rows.rowCount() - 1);
}

void AbbreviationRuleEditor::cancel() {
    if (m_busy)
        return;
    if (m_state == RowState::Edit) {
        for (size_t i = 0; i < m_fields.size(); ++i)
            m_rows.setField(m_current, m_fields[i], m_editBackup[i]);
        m_state = RowState::Browse;
    } else if (m_state == RowState::Insert) {
        discardPending();
    }
}

void AbbreviationRuleEditor::discardPending() {
    reopenAt(m_current);
}

void AbbreviationRuleEditor::order() {
    if (m_busy)
        return;
    m_ctx.prompts.inform(cp("Функция не поддерживается !"), kApplicationTitle, PromptIcon::None,
                         false);
}

void AbbreviationRuleEditor::restore() {
    if (m_busy)
        return;
    if (!m_ctx.prompts.askYesNo(cp("Внимание при восстановлении созданные вами макросы "
                                   "сокращенного варианта будут удалены !!!"),
                                cp("Восстановить стандартные макросы сокращеного варианта?")))
        return;
    post();
    const int remembered = m_current + 1;
    StandardRulesResult result;
    {
        Busy busy(m_busy);
        if (m_ctx.pump)
            m_ctx.pump();
        result =
            restoreStandardRules(m_ctx.database, m_ctx.service.connection, m_ctx.service.exchange);
    }
    using Outcome = StandardRulesResult::Outcome;
    switch (result.outcome) {
        case Outcome::NoConnection:
            m_ctx.prompts.inform(noConnectionText(m_ctx.service.connection.Host),
                                 noConnectionCaption(), PromptIcon::None, true);
            break;
        case Outcome::DamagedReply:
            m_ctx.prompts.inform(damagedReplyText(result.fault), noConnectionCaption(),
                                 PromptIcon::None, true);
            break;
        case Outcome::Rejected:
            m_ctx.prompts.showError(result.script.errorText());
            break;
        case Outcome::Restored:
            m_rememberedPosition = remembered;
            reopenAt(remembered);
            break;
        case Outcome::EmptyReply:
        case Outcome::Cancelled:
            break;
    }
}

}  // namespace mirvaly
