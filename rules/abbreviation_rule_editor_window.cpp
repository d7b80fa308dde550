/*
 * Qt dialog around AbbreviationRuleEditor: a toolbar for search and sort, a button row, the rules
 * grid and two help lines. Every button, combo and text signal goes to a handler that passes
 * through command(). command() commits any open cell editor, runs the editor call under
 * runGuarded, then renders the move numbers and the cursor from the editor's state. Grid cursor
 * moves reach the editor through gridCurrentChanged. m_rendering keeps the window's own cursor
 * updates from echoing back as moves.
 */
#include "rules/abbreviation_rule_editor_window.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/error_text.h"
#include "common/qt_text.h"
#include "rules/cell_editor_delegate.h"
#include "store/row_table_model.h"

namespace mirvaly {
namespace {

// Converts the window's UTF-8 literals. Texts to and from the editor go through toQString and
// fromQString instead.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Each line becomes its own plain-text label below the controls.
const char* const kHelpLines[] = {
    "Зона поиска:  (0) - Текст вне кавычек;   (1) - Только в кавычках;   (2) - во всей строке.",
    "Действия:  (D) - найти и удалить;  (N) - оставить только тип передачи;  (\") - удалить "
    "кавычки из названия",
};

QPushButton* pushButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter in the search text or a cell must not press a button.
    button->setAutoDefault(false);
    return button;
}

// Read-only: the move numbers are set only by render() from the editor's choice, which is picked
// by double-clicking rows.
QLineEdit* numberEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    // Wide enough for seven digits plus 12 pixels of frame.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    return edit;
}

}  // namespace

// The store's grid adapter, with the data-bound grid's manner of editing: a
// typed cell changes the current row in memory, and the editor posts the row
// when the cursor leaves it, instead of every cell being written at once.
class SokrGridModel : public RowTableModel {
public:
    // Wraps the editor's own RowModel, so these initialisers need m_editor constructed before
    // m_model.
    SokrGridModel(AbbreviationRuleEditor& editor, UserPrompts& prompts)
        : RowTableModel(editor.rows(), prompts), m_editor(editor), m_prompts(prompts) {}

    // Only the Edit role is taken. The typed text goes through editCell, so a refused value leaves
    // the row as it was, for example "12a" in PRIOR. A thrown error is reported by runGuarded and
    // leaves taken false.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        bool taken = false;
        runGuarded(m_prompts, [&] {
            taken = m_editor.editCell(index.row(), index.column(), fromQString(value.toString()));
        });
        return taken;
    }

private:
    AbbreviationRuleEditor& m_editor;
    UserPrompts& m_prompts;
};

AbbreviationRuleEditorWindow::AbbreviationRuleEditorWindow(AbbreviationEditorContext context,
                                                           bool handOff, QWidget* parent)
    : QDialog(parent),
      m_prompts(context.prompts),
      m_editor(std::move(context)),
      m_handOff(handOff),
      m_model(std::make_unique<SokrGridModel>(m_editor, m_prompts)) {
    setObjectName(QStringLiteral("TSokrTable"));
    setWindowTitle(u("Данные для сокращенного варианта."));
    // Modal, so the rest of the application waits while the rules are edited.
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_controls = new QWidget(this);
    auto* controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(buildToolBar());
    controls->addWidget(buildButtonRow());
    buildGrid();
    controls->addWidget(m_grid, 1);
    layout->addWidget(m_controls, 1);
    // The help labels sit outside m_controls, so they stay enabled while the restore disables the
    // controls.
    for (const char* line : kHelpLines) {
        auto* help = new QLabel(u(line), this);
        help->setTextFormat(Qt::PlainText);
        layout->addWidget(help);
    }
    // At least 780 by 560, larger if the layout asks for more.
    resize(sizeHint().expandedTo(QSize(780, 560)));
}

AbbreviationRuleEditorWindow::~AbbreviationRuleEditorWindow() {
    // The grid is a child widget that QDialog deletes after the members, including m_model, are
    // destroyed. Detaching the model first keeps the view from touching a deleted model.
    m_grid->setModel(nullptr);
}

QToolBar* AbbreviationRuleEditorWindow::buildToolBar() {
    auto* bar = new QToolBar(m_controls);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    // An icon-only action. Its tool button gets the same object name so it can be found by that
    // name.
    QAction* refresh = bar->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QString());
    refresh->setObjectName(QStringLiteral("SpeedButton1"));
    bar->widgetForAction(refresh)->setObjectName(refresh->objectName());
    bar->addWidget(new QLabel(u("Поиск : "), bar));
    m_searchText = new QLineEdit(bar);
    m_searchText->setObjectName(QStringLiteral("SqlFind"));
    m_searchText->setMinimumWidth(160);
    bar->addWidget(m_searchText);
    bar->addWidget(new QLabel(u("  по "), bar));
    m_searchField = new QComboBox(bar);
    m_searchField->setObjectName(QStringLiteral("ComboBox1"));
    bar->addWidget(m_searchField);
    bar->addSeparator();
    bar->addWidget(new QLabel(u("Сортировать по :"), bar));
    m_sortField = new QComboBox(bar);
    m_sortField->setObjectName(QStringLiteral("SortCombo"));
    bar->addWidget(m_sortField);
    // Both combos get the same three items. Indexes 0 and 2 match the search the editor's
    // constructor applies. The signals are connected only afterwards, so filling the combos
    // triggers no sqlFindChange.
    for (const std::string& item : AbbreviationRuleEditor::fieldItems()) {
        m_searchField->addItem(toQString(item));
        m_sortField->addItem(toQString(item));
    }
    m_searchField->setCurrentIndex(0);
    m_sortField->setCurrentIndex(2);
    bar->addSeparator();
    QAction* order = bar->addAction(u("Упорядочить"));
    order->setObjectName(QStringLiteral("SpeedButton2"));
    bar->widgetForAction(order)->setObjectName(order->objectName());

    connect(refresh, &QAction::triggered, this, [this] { speedButton1Click(); });
    connect(order, &QAction::triggered, this, [this] { speedButton2Click(); });
    // Every keystroke and every combo change calls setSearch, which posts a pending row and reads
    // the list again.
    connect(m_searchText, &QLineEdit::textChanged, this, [this] { sqlFindChange(); });
    connect(m_searchField, &QComboBox::currentTextChanged, this, [this] { sqlFindChange(); });
    connect(m_sortField, &QComboBox::currentTextChanged, this, [this] { sqlFindChange(); });
    return bar;
}

QWidget* AbbreviationRuleEditorWindow::buildButtonRow() {
    auto* row = new QWidget(m_controls);
    row->setObjectName(QStringLiteral("Panel1"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 2);
    // pushButton turns off auto-default, so Enter in the search text does not press Insert.
    QPushButton* insert = pushButton(row, "InsertButton", u("Вставить строку"));
    layout->addWidget(insert);
    layout->addSpacing(12);
    layout->addWidget(new QLabel(u("Переместить №"), row));
    m_moveNumber = numberEdit(row, "Edit1");
    layout->addWidget(m_moveNumber);
    layout->addWidget(new QLabel(u("После №"), row));
    m_afterNumber = numberEdit(row, "Edit2");
    layout->addWidget(m_afterNumber);
    QPushButton* run = pushButton(row, "BitBtn1", u("Выполнить"));
    run->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    layout->addWidget(run);
    layout->addSpacing(12);
    QPushButton* remove = pushButton(row, "DeleteButton", u("Удалить"));
    layout->addWidget(remove);
    QPushButton* cancel = pushButton(row, "CancelButton", u("Отменить"));
    layout->addWidget(cancel);
    layout->addStretch(1);
    auto* restore = new QToolButton(row);
    restore->setObjectName(QStringLiteral("SpeedButton3"));
    restore->setText(u("Восстановить"));
    restore->setToolTip(u("Загружается стандартная база макросов сокращенного варианта."));
    // Red button text sets the restore apart, since it deletes the user's own rules.
    QPalette red = restore->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    restore->setPalette(red);
    layout->addWidget(restore);

    connect(insert, &QPushButton::clicked, this, [this] { insertButtonClick(); });
    connect(run, &QPushButton::clicked, this, [this] { bitBtn1Click(); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteButtonClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancelButtonClick(); });
    connect(restore, &QToolButton::clicked, this, [this] { speedButton3Click(); });
    return row;
}

void AbbreviationRuleEditorWindow::buildGrid() {
    m_grid = new QTableView(m_controls);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model.get());
    // The grid owns the delegate. command() and done() use it to commit a half-typed cell before
    // acting.
    m_cellEditor = new CellEditorDelegate(m_grid);
    m_grid->setItemDelegate(m_cellEditor);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts by clicking an already selected cell, by the edit key, or by typing any key.
    m_grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->setWordWrap(false);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    // A narrow 14-pixel row header holds the row indicator.
    m_grid->verticalHeader()->setFixedWidth(14);
    const auto& columns = m_editor.rows().columns();
    // Widths come from the editor's column list, for example 60 for PRIOR and 260 for FIND_TYPE.
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        m_grid->setColumnWidth(i, columns[i].width);

    // The changes the window causes itself in renderCursor are skipped. The column is always
    // remembered so later renders keep it, but only a change of row goes to the editor.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (m_rendering || !current.isValid())
                    return;
                m_currentColumn = current.column();
                if (current.row() != previous.row())
                    gridCurrentChanged(current.row());
            });
    // A double click picks the row's number for the move: first the rule to move, then the rule it
    // should follow.
    connect(m_grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { dbGrid1DblClick(index.row()); });
}

// ---- rendering

void AbbreviationRuleEditorWindow::render() {
    // Empty texts clear the fields once no number is chosen.
    m_moveNumber->setText(toQString(m_editor.moveNumberText()));
    m_afterNumber->setText(toQString(m_editor.afterNumberText()));
    renderCursor();
}

void AbbreviationRuleEditorWindow::renderCursor() {
    m_rendering = true;
    // The editor's current row may be -1 on an empty list, which gives an invalid index and leaves
    // no current cell.
    m_grid->setCurrentIndex(m_model->index(m_editor.currentRow(), m_currentColumn));
    m_model->setIndicatorRow(m_editor.currentRow());
    m_rendering = false;
}

// Every command takes the text of an open cell editor as typed first.
template <typename Work>
void AbbreviationRuleEditorWindow::command(Work&& work) {
    // Without this commit, text still in a cell editor would miss the post or refusal the command
    // makes first. render() runs even after a reported error, so the grid shows where the editor
    // really is.
    m_cellEditor->commitOpenEditor();
    runGuarded(m_prompts, std::forward<Work>(work));
    render();
}

// ---- handlers

void AbbreviationRuleEditorWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimised window is
    // restored. Only the dialog's own show rebuilds the list.
    if (!event->spontaneous())
        command([&] { m_editor.show(m_handOff); });
}

void AbbreviationRuleEditorWindow::done(int result) {
    // Closing is refused while the restore waits for the service, because the exchange pumps
    // events meanwhile.
    if (m_editor.busy())
        return;
    m_cellEditor->commitOpenEditor();
    // If close() fails under runGuarded, for example when the database refuses the pending row,
    // the dialog stays open with the row pending.
    if (!runGuarded(m_prompts, [&] { m_editor.close(); }))
        return;
    QDialog::done(result);
}

void AbbreviationRuleEditorWindow::gridCurrentChanged(int row) {
    // moveTo may post and read the list again, so renderCursor puts the grid cursor back on the
    // editor's row. The move numbers do not change here, so only the cursor is rendered.
    runGuarded(m_prompts, [&] { m_editor.moveTo(row); });
    renderCursor();
}

void AbbreviationRuleEditorWindow::sqlFindChange() {
    command([&] {
        m_editor.setSearch(fromQString(m_searchText->text()),
                           fromQString(m_searchField->currentText()),
                           fromQString(m_sortField->currentText()));
    });
}

void AbbreviationRuleEditorWindow::speedButton1Click() {
    command([&] { m_editor.refresh(); });
}

void AbbreviationRuleEditorWindow::speedButton2Click() {
    command([&] { m_editor.order(); });
}

// The controls are disabled while the service is asked; the window still
// repaints, as the exchange pumps its events.
void AbbreviationRuleEditorWindow::speedButton3Click() {
    // The Enable guard re-enables the controls on every exit from restore(), including an
    // exception, before runGuarded reports it.
    command([&] {
        m_controls->setEnabled(false);
        struct Enable {
            QWidget* controls;
            ~Enable() { controls->setEnabled(true); }
        } enable{m_controls};
        m_editor.restore();
    });
}

void AbbreviationRuleEditorWindow::insertButtonClick() {
    command([&] { m_editor.insertRule(); });
    // Focus returns to the grid, so typing goes straight into the new row.
    m_grid->setFocus();
}

void AbbreviationRuleEditorWindow::dbGrid1DblClick(int row) {
    command([&] { m_editor.pickForMove(row); });
}

void AbbreviationRuleEditorWindow::bitBtn1Click() {
    command([&] { m_editor.move(); });
}

void AbbreviationRuleEditorWindow::deleteButtonClick() {
    command([&] { m_editor.deleteCurrent(); });
}

void AbbreviationRuleEditorWindow::cancelButtonClick() {
    command([&] { m_editor.cancel(); });
}

}  // namespace mirvaly
