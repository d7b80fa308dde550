#pragma once

// TSokrTable, the abbreviation rule editor window: the search tool bar, the
// button row with the move numbers, the grid DBGrid1 over SOKR (the store's
// RowTableModel over the editor's rows, a row posted when the cursor leaves
// it), and the two help lines. The behaviour is AbbreviationRuleEditor's;
// the window renders it and collects input, converting texts between Unicode
// and Windows-1251.
//
// While the restore waits for the service the window keeps repainting and
// its controls are disabled. Failures of the store inside a handler reach the
// prompts' standard error box; the window stays usable. The collaborators
// outlive the window.

#include <QDialog>
#include <memory>

#include "rules/abbreviation_rule_editor.h"

class QComboBox;
class QLineEdit;
class QTableView;
class QToolBar;

namespace mirvaly {

class CellEditorDelegate;
class SokrGridModel;

class AbbreviationRuleEditorWindow : public QDialog {
    Q_OBJECT
public:
    // `handOff`: the running program is the downloaded update; showing then
    // loads nothing.
    AbbreviationRuleEditorWindow(AbbreviationEditorContext context, bool handOff = false,
                                 QWidget* parent = nullptr);
    ~AbbreviationRuleEditorWindow() override;

    AbbreviationRuleEditor& editor() { return m_editor; }
    QTableView* grid() const { return m_grid; }  // DBGrid1

    // The handlers, public so that tests call them as the controls do.
    void sqlFindChange();      // SqlFind, ComboBox1, SortCombo
    void speedButton1Click();  // refresh
    void speedButton2Click();  // "Упорядочить"
    void speedButton3Click();  // "Восстановить"
    void insertButtonClick();  // "Вставить строку"
    void dbGrid1DblClick(int row);
    void bitBtn1Click();       // "Выполнить"
    void deleteButtonClick();  // "Удалить"
    void cancelButtonClick();  // "Отменить"

protected:
    void showEvent(QShowEvent* event) override;
    // Every way of closing ends here: a pending row is posted first, and a
    // row the database refuses keeps the window open; nothing closes while
    // the restore waits for the service.
    void done(int result) override;

private:
    QToolBar* buildToolBar();
    QWidget* buildButtonRow();
    void buildGrid();
    void render();
    void renderCursor();
    void gridCurrentChanged(int row);
    template <typename Work>
    void command(Work&& work);

    UserPrompts& m_prompts;
    AbbreviationRuleEditor m_editor;
    bool m_handOff;
    std::unique_ptr<SokrGridModel> m_model;
    QLineEdit* m_searchText = nullptr;   // SqlFind
    QComboBox* m_searchField = nullptr;  // ComboBox1
    QComboBox* m_sortField = nullptr;    // SortCombo
    QLineEdit* m_moveNumber = nullptr;   // Edit1
    QLineEdit* m_afterNumber = nullptr;  // Edit2
    QWidget* m_controls = nullptr;       // everything but the help lines
    QTableView* m_grid = nullptr;        // DBGrid1
    CellEditorDelegate* m_cellEditor = nullptr;
    int m_currentColumn = 0;  // the grid's cursor keeps its column through re-reads
    bool m_rendering = false;
};

}  // namespace mirvaly
