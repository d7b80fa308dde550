/*
 * Builds the TAutoReplace dialog around a ReplacementRuleEditor: a tool bar with the category
 * combo and the buttons, a grid that shows the editor's rows through ReplacementGridModel, and
 * three help lines under it. Each grid-touching handler first commits an open cell editor, then
 * calls the editor, with database work wrapped by guarded(), and then renders again from the
 * editor's state. Rendering sets m_rendering, so the combo text changes and grid cursor moves it
 * causes are not fed back into the editor. The model keeps no data of its own: it reads and writes
 * the editor's cells, its column k being the editor's column k + 1.
 */
#include "rules/replacement_rule_editor_window.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/error_text.h"
#include "common/qt_text.h"
#include "rules/cell_editor_delegate.h"
#include "viewer/document_grid_view.h"

namespace mirvaly {
namespace {

// Only for the window's own UTF-8 literals; the editor's Windows-1251 texts go through toQString
// and fromQString.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Design widths of the grid's columns; the first is the fixed number column.
constexpr int kColumnWidths[kReplColumnCount] = {43, 146, 304, 242};

const char* const kHelpLines[] = {
    "^* - любой символ;    ^S - любая заглавная Русская буква;    ^s - любая строчная Русская "
    "буква;    ^# - любая цифра",
    "^p - перевод строки;    ^t - знак табуляции;    ^~ - любое кол-во символов до конца строки",
    "Del - удалить всю строку;    No - оставить как есть",
};

}  // namespace

// The editor's rows in the view: the number column is the vertical header
// (the grid's fixed column, by which rows are dragged), the other three are
// model columns 0 to 2.
class ReplacementGridModel : public QAbstractTableModel {
public:
    explicit ReplacementGridModel(ReplacementRuleEditor& editor) : m_editor(editor) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat table: only the root index has rows.
        return parent.isValid() ? 0 : m_editor.rowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        // The number column is drawn as the vertical header, which leaves three model columns.
        return parent.isValid() ? 0 : kReplColumnCount - 1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        // Model column 0 is the editor's category column 1. A cell outside the rows reads as the
        // editor's empty string.
        return toQString(m_editor.cell(index.row(), index.column() + 1));
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        // Shifted by one like data(), so index.column() + 1 never reaches the editor's number
        // column.
        m_editor.setCell(index.row(), index.column() + 1, fromQString(value.toString()));
        emit dataChanged(index, index);
        return true;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        // Row labels are the number cells as loaded, so they travel with dragged rows. After a
        // drag of row 3 to the top, the labels read 3, 1, 2, and a row from addRow shows an empty
        // label.
        if (orientation == Qt::Vertical)
            return toQString(m_editor.cell(section, kReplNumber));
        static const char* const kTitles[] = {"Категория", "Найти", "Заменить"};
        return section >= 0 && section < 3 ? u(kTitles[section]) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Every valid cell is editable; the number column has no model cells to protect.
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    }
    void reset() {
        // An empty reset: the editor has already changed, and the view then reads every row and
        // header from it again.
        beginResetModel();
        endResetModel();
    }

private:
    ReplacementRuleEditor& m_editor;
};

ReplacementRuleEditorWindow::ReplacementRuleEditorWindow(Database& database, UserPrompts& prompts,
                                                         bool handOff, QWidget* parent)
    : QDialog(parent),
      m_prompts(prompts),
      m_editor(database, prompts),
      m_handOff(handOff),
      m_model(std::make_unique<ReplacementGridModel>(m_editor)) {
    setObjectName(QStringLiteral("TAutoReplace"));
    setWindowTitle(u("Редактор автозамены ."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    buildToolBar();
    layout->addWidget(m_toolBar);
    buildGrid();
    layout->addWidget(m_grid, 1);
    for (const char* line : kHelpLines) {
        auto* help = new QLabel(u(line), this);
        help->setTextFormat(Qt::PlainText);
        layout->addWidget(help);
    }
    // At least 800 by 520 pixels, larger when the layout asks for more.
    resize(sizeHint().expandedTo(QSize(800, 520)));
    // Shows the editor as constructed, one blank row and no categories, until showEvent loads the
    // data.
    renderAll();
}

ReplacementRuleEditorWindow::~ReplacementRuleEditorWindow() {
    // m_model is destroyed before QDialog deletes its child grid, so the grid must stop using the
    // model first.
    m_grid->setModel(nullptr);
}

QAction* ReplacementRuleEditorWindow::addButton(const char* name, const QString& text) {
    QAction* action = m_toolBar->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    // The tool button gets the action's object name too, so it can be found by that name.
    m_toolBar->widgetForAction(action)->setObjectName(action->objectName());
    return action;
}

void ReplacementRuleEditorWindow::buildToolBar() {
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* s = style();
    QAction* save = addButton("SaveButton", u("Сохранить"));
    save->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    save->setToolTip(u("Обновить"));
    m_toolBar->addSeparator();
    auto* label = new QLabel(u(" Категория "), m_toolBar);
    m_toolBar->addWidget(label);
    m_categoryBox = new QComboBox(m_toolBar);
    m_categoryBox->setObjectName(QStringLiteral("ComboBox1"));
    m_categoryBox->setEditable(true);
    // Typed names never join the list; only renderCategories fills it, from the editor's category
    // list.
    m_categoryBox->setInsertPolicy(QComboBox::NoInsert);
    m_categoryBox->setMinimumContentsLength(20);
    m_categoryBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    label->setBuddy(m_categoryBox);
    m_toolBar->addWidget(m_categoryBox);
    QAction* newCategory = addButton("SpeedButton1", u("Нов. кат."));
    newCategory->setToolTip(u("Добавить новую категорию."));
    m_toolBar->addSeparator();
    QAction* addRow = addButton("BitBtn3", u("Доб. строку"));
    addRow->setIcon(s->standardIcon(QStyle::SP_FileDialogNewFolder));
    QAction* remove = addButton("BitBtn2", u("Удалить"));
    remove->setIcon(s->standardIcon(QStyle::SP_DialogDiscardButton));
    QAction* close = addButton("BitBtn1", u("Закрыть"));
    close->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));

    connect(save, &QAction::triggered, this, [this] { saveButtonClick(); });
    connect(newCategory, &QAction::triggered, this, [this] { speedButton1Click(); });
    connect(addRow, &QAction::triggered, this, [this] { bitBtn3Click(); });
    connect(remove, &QAction::triggered, this, [this] { bitBtn2Click(); });
    connect(close, &QAction::triggered, this, [this] { bitBtn1Click(); });
    // Each keystroke loads the category of that name; the text that renderCategories sets is
    // skipped.
    connect(m_categoryBox, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_rendering)
            comboBox1Change(text);
    });
}

void ReplacementRuleEditorWindow::buildGrid() {
    m_grid = new DocumentGridView(this);
    m_grid->setModel(m_model.get());
    m_cellEditor = new CellEditorDelegate(m_grid);
    m_grid->setItemDelegate(m_cellEditor);
    m_grid->setCornerText(u("№"));
    m_grid->setWordWrap(false);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::AnyKeyPressed);
    // The vertical header stands in for the grid's fixed number column, at its design width.
    m_grid->verticalHeader()->setFixedWidth(kColumnWidths[kReplNumber]);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    // Design column k sets the width of model column k - 1.
    for (int column = 1; column < kReplColumnCount; ++column)
        m_grid->setColumnWidth(column - 1, kColumnWidths[column]);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for the number, category and pattern columns and half of the replacement column.
    m_grid->setMinimumWidth(kColumnWidths[0] + kColumnWidths[1] + kColumnWidths[2] +
                            kColumnWidths[3] / 2);

    // Only cursor moves made by the person reach the editor, with the model column + 1; those
    // renderGrid makes are already the editor's.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!m_rendering && current.isValid())
                    m_editor.setCurrent(current.row(), current.column() + 1);
            });
    connect(m_grid, &DocumentGridView::rowDragged, this,
            [this](int from, int to) { rowDragged(from, to); });
    // F2 or Enter on a cell opens its editor; Enter in an open editor, which
    // the editor passes on, only closes it.
    connect(m_grid, &DocumentGridView::editRequested, this, [this] {
        if (!m_grid->indexWidget(m_grid->currentIndex()))
            m_grid->edit(m_grid->currentIndex());
    });
}

// ---- rendering

void ReplacementRuleEditorWindow::renderAll() {
    // The combo is rendered first; renderGrid then places the cursor from the editor.
    renderCategories();
    renderGrid();
}

void ReplacementRuleEditorWindow::renderCategories() {
    m_rendering = true;
    // clear() and addItem can change the edit text, which is why this runs with m_rendering set.
    m_categoryBox->clear();
    for (const std::string& name : m_editor.categories())
        m_categoryBox->addItem(toQString(name));
    m_categoryBox->setEditText(toQString(m_editor.categoryText()));
    m_rendering = false;
}

void ReplacementRuleEditorWindow::renderGrid() {
    m_rendering = true;
    m_model->reset();
    // The editor keeps its cursor inside the rows and at editor column 1 to 3, which becomes model
    // column 0 to 2.
    m_grid->setCurrentIndex(m_model->index(m_editor.currentRow(), m_editor.currentColumn() - 1));
    m_rendering = false;
}

template <typename Work>
void ReplacementRuleEditorWindow::guarded(Work&& work) {
    // The handlers wrap their editor calls here and render afterwards whatever the call did.
    runGuarded(m_prompts, std::forward<Work>(work));
}

// ---- handlers

void ReplacementRuleEditorWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when the window is restored;
    // it keeps the rows being edited instead of loading again.
    if (event->spontaneous())
        return;
    setWindowTitle(u("Редактор автозамены ."));
    // With m_handOff the editor loads nothing, and the constructor's blank state stays on screen.
    guarded([&] { m_editor.show(m_handOff); });
    // Renders even after a failed load, so the window shows what the editor holds.
    renderAll();
}

void ReplacementRuleEditorWindow::comboBox1Change(const QString& text) {
    // Only the grid is rendered again: re-rendering the combo would reset the text being typed. A
    // name without rules leaves the grid as it was.
    guarded([&] { m_editor.changeCategoryText(fromQString(text)); });
    renderGrid();
}

void ReplacementRuleEditorWindow::saveButtonClick() {
    m_cellEditor->commitOpenEditor();
    // The result is ignored; save reports its own refusals and loads the category again on
    // success, and renderGrid shows either outcome.
    guarded([&] { m_editor.save(); });
    renderGrid();
}

void ReplacementRuleEditorWindow::speedButton1Click() {
    m_cellEditor->commitOpenEditor();
    guarded([&] { m_editor.newCategory(); });
    // The whole window is rendered, since a new category adds a name to the combo's list.
    renderAll();
}

void ReplacementRuleEditorWindow::bitBtn3Click() {
    m_cellEditor->commitOpenEditor();
    // Not guarded: adding a row touches no database.
    m_editor.addRow();
    renderGrid();
    // Focus returns to the grid so that typing goes into the new row's pattern cell.
    m_grid->setFocus();
}

void ReplacementRuleEditorWindow::bitBtn2Click() {
    m_cellEditor->commitOpenEditor();
    guarded([&] { m_editor.deleteRow(); });
    // Deleting the last row deletes the category and runs show() again, which reads the category
    // list anew, so the combo is rendered as well.
    renderAll();
}

// Grid changes that were not saved are dropped without a question.
void ReplacementRuleEditorWindow::bitBtn1Click() {
    m_cellEditor->commitOpenEditor();
    close();
}

void ReplacementRuleEditorWindow::rowDragged(int from, int to) {
    m_cellEditor->commitOpenEditor();
    // The dragged row keeps its number cell, so the vertical header shows the loaded numbers in
    // their new order until the next load.
    m_editor.moveRow(from, to);
    renderGrid();
}

}  // namespace mirvaly
