#pragma once

// The abbreviation rule editor without its window (TSokrTable): the rules of
// SOKR as a searched and sorted list whose rows are edited one at a time,
// the insertion of a rule after the current one, the move of a rule to
// another place in the order, and the restore of the service's standard set.
//
//   AbbreviationRuleEditor editor({database, prompts, service, pump});
//   editor.show();
//   editor.setSearch(cp("Мульт"), cp("Типу передачи"), cp("Приоритету"));
//   editor.moveTo(3);
//   editor.insertRule();  // a new row after row 3, numbered after it
//
// Contract:
// - rows() holds the list: "select * from SOKR" with the filter and sort
//   clauses of the search. Its write-back is the table's: a changed row
//   updates all six columns where ID is the row's old ID, a new row inserts
//   all six, a deleted row is deleted by its old ID.
// - Rows are edited as a data-bound grid edits them: editCell() changes the
//   current row in memory (the row is then in edit, or in insertion for a
//   new row) and post() writes it. Moving to another row, and every command
//   that reads the list again, posts first; refresh() alone refuses while a
//   row is pending. After every post the list is read again and its first
//   row becomes current. A post the database refuses throws DatabaseError
//   and leaves the row pending.
// - Search texts and numbers go into SQL as bound parameters; in the search
//   "%" and "_" match themselves.
// - Moving a rule deletes, renumbers and inserts as one unit under a
//   savepoint; the restore executes the service's script all or nothing
//   (sync/standard_rules.h) and commits.
// - The restore pumps events while the exchange waits; meanwhile every
//   other command is refused (busy() is true) and does nothing.
// - Messages and questions go through UserPrompts; other database failures
//   throw DatabaseError. Nothing but the restore commits: the rules change in
//   the application transaction.
// - The collaborators outlive the editor. Texts are Windows-1251.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/user_prompts.h"
#include "rules/service_link.h"
#include "store/database.h"
#include "store/row_model.h"

namespace mirvaly {

struct AbbreviationEditorContext {
    Database& database;
    UserPrompts& prompts;
    ServiceLink service;
    // Dispatches the window's pending messages; may be empty.
    std::function<void()> pump = {};
};

// The grid's columns (DBGrid1), in this order.
enum SokrColumn {
    kSokrPrior = 0,
    kSokrFindType = 1,
    kSokrSpType = 2,
    kSokrZoneFind = 3,
    kSokrDeystvie = 4
};

class AbbreviationRuleEditor {
public:
    enum class RowState { Browse, Edit, Insert };

    explicit AbbreviationRuleEditor(AbbreviationEditorContext context);

    // The items of the search field and the sort field: "Типу передачи",
    // "Присваиваему типу", "Приоритету".
    static const std::vector<std::string>& fieldItems();

    // FormShow: the remembered position set to 1 and the list built from the
    // search as it stands. Nothing for the downloaded update (`handOff`).
    void show(bool handOff = false);
    // FormClose: a pending row posted (a refusal throws and the window stays),
    // the list closed.
    void close();

    // SqlFindChange: the search text, the search field's text and the sort
    // field's text. A field text that is none of fieldItems() keeps the
    // clause it had. The list is read again.
    void setSearch(const std::string& text, const std::string& searchField,
                   const std::string& sortField);
    // The statement the list is read with (for tests and the curious).
    std::string listStatement() const;

    RowModel& rows() { return m_rows; }
    const RowModel& rows() const { return m_rows; }
    int currentRow() const { return m_current; }  // -1 when the list is empty
    RowState state() const { return m_state; }
    int rememberedPosition() const { return m_rememberedPosition; }

    // The grid's cursor onto `row`; a pending row elsewhere is posted first.
    void moveTo(int row);
    // Typed text into a cell of the current row, in memory only. False when
    // refused: a number that is not an integer, a row that is not current,
    // or while busy.
    bool editCell(int row, int column, const std::string& text);
    // Writes the pending row (update or insert); nothing when none is.
    void post();

    void refresh();             // SpeedButton1: the list read again one row further on
    void insertRule();          // InsertButton "Вставить строку"
    void pickForMove(int row);  // DBGrid1DblClick
    void move();                // BitBtn1 "Выполнить"
    void deleteCurrent();       // DeleteButton "Удалить"
    void cancel();              // CancelButton "Отменить"
    void order();               // SpeedButton2 "Упорядочить"
    void restore();             // SpeedButton3 "Восстановить"

    // Edit1 and Edit2: the number of the rule to move and the number it is
    // to follow; empty when not chosen.
    std::string moveNumberText() const;
    std::string afterNumberText() const;

    bool busy() const { return m_busy; }

private:
    struct MoveChoice {
        Value findType, spType, deystvie, zoneFind;
        std::optional<int64_t> prior;   // Edit1
        std::optional<int64_t> target;  // Edit2
    };

    class Busy;

    void applySearch(const std::string& text, const std::string& searchField,
                     const std::string& sortField);
    QueryResult readList();
    void load(QueryResult list, int current, RowState state);
    void reopen();
    void reopenAt(int position);
    void startRow(QueryResult list, int at, int64_t prior,
                  const std::vector<std::pair<std::string, Value>>& fields);
    void discardPending();
    Row rowValues(int row) const;
    int64_t nextId();
    void clearMoveChoice();
    void moveUnderSavepoint(int remembered);

    AbbreviationEditorContext m_ctx;
    RowModel m_rows;
    std::vector<std::string> m_fields;  // the list's column names, as read
    std::string m_filter;               // " FIND_TYPE LIKE ... ESCAPE '\' " or ""
    std::vector<Value> m_filterParams;
    std::string m_sort;  // " order by PRIOR " or ""
    int m_current = -1;
    int m_rememberedPosition = 1;
    RowState m_state = RowState::Browse;
    Row m_editBackup;  // the row in edit as it was read
    MoveChoice m_moveChoice;
    bool m_busy = false;
};

}  // namespace mirvaly
