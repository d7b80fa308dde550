#pragma once

// TAutoReplace, the replacement rule editor window: the tool bar with the
// editable category combo, the grid StringGrid1 of one category's rules
// (edited in place; rows dragged by their number), and the help lines of the
// pattern language. Every show loads the categories and the first one; the
// behaviour is ReplacementRuleEditor's, the window renders it and collects
// the person's input, converting texts between Unicode and Windows-1251.
//
// Failures of the store inside a handler reach the prompts' standard error
// box; the window stays usable. The collaborators outlive the window.

#include <QDialog>

#include "common/user_prompts.h"
#include "rules/replacement_rule_editor.h"
#include "store/database.h"

class QAction;
class QComboBox;
class QLabel;
class QToolBar;

namespace mirvaly {

class CellEditorDelegate;
class DocumentGridView;
class ReplacementGridModel;

class ReplacementRuleEditorWindow : public QDialog {
    Q_OBJECT
public:
    // `handOff`: the running program is the downloaded update; showing then
    // loads nothing.
    ReplacementRuleEditorWindow(Database& database, UserPrompts& prompts, bool handOff = false,
                                QWidget* parent = nullptr);
    ~ReplacementRuleEditorWindow() override;

    ReplacementRuleEditor& editor() { return m_editor; }
    DocumentGridView* grid() const { return m_grid; }         // StringGrid1
    QComboBox* categoryBox() const { return m_categoryBox; }  // ComboBox1

    // The handlers, public so that tests call them as the controls do.
    void comboBox1Change(const QString& text);
    void saveButtonClick();    // "Сохранить"
    void speedButton1Click();  // "Нов. кат."
    void bitBtn3Click();       // "Доб. строку"
    void bitBtn2Click();       // "Удалить"
    void bitBtn1Click();       // "Закрыть"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildToolBar();
    void buildGrid();
    QAction* addButton(const char* name, const QString& text);
    void renderAll();
    void renderCategories();
    void renderGrid();
    void rowDragged(int from, int to);
    template <typename Work>
    void guarded(Work&& work);

    UserPrompts& m_prompts;
    ReplacementRuleEditor m_editor;
    bool m_handOff;
    std::unique_ptr<ReplacementGridModel> m_model;
    QToolBar* m_toolBar = nullptr;
    QComboBox* m_categoryBox = nullptr;
    DocumentGridView* m_grid = nullptr;
    CellEditorDelegate* m_cellEditor = nullptr;
    bool m_rendering = false;
};

}  // namespace mirvaly
