/*
 * Shows a programme document in a main window, either as a grid with a floating in-place cell
 * editor or as a plain text view, with a gluing panel of channels and dates above them when
 * gluing. Commands from the tool bar, the menus and the popup menu first write back what was typed
 * into the cell editor or the text view, then call the document or the session. The document
 * reports its changes through the listener methods (gridReset, cellChanged, textReset,
 * modeChanged, currentCellChanged), which redraw the widgets. The flags m_rendering,
 * m_syncingCurrent, m_pullingText and m_renderingPanel mute those callbacks while the window
 * itself drives a change, so a change does not echo back. Exceptions from document and session
 * work are caught by guarded and shown through the prompts, and a modal showing waits in a nested
 * event loop that closing quits.
 */
#include "viewer/viewer_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/qt_text.h"
#include "textproc/find_replace_dialog.h"
#include "viewer/cell_highlight.h"
#include "viewer/check_list_box.h"
#include "viewer/document_grid_model.h"
#include "viewer/document_grid_view.h"
#include "viewer/document_output.h"
#include "viewer/document_rewriting.h"
#include "viewer/grid_cell_delegate.h"
#include "viewer/open_programme.h"
#include "viewer/xmltv_export.h"

namespace mirvaly {
namespace {

// The captions are written as UTF-8 literals, Cyrillic included; this turns each into a QString.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The editor's whole text with LF line ends; unlike toPlainText() it keeps
// non-breaking spaces, which are ordinary characters of the programme text.
QString plainText(const QPlainTextEdit* edit) {
    QString text = edit->document()->toRawText();
    // Raw text separates blocks with U+2029 and soft breaks with U+2028; both become LF, so the
    // document sees ordinary lines.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// Pictures the styles' standard icons lack: a printer, and lines wrapped
// at the view's edge.
QIcon drawnIcon(void (*draw)(QPainter&)) {
    // A 16 by 16 transparent pixmap with a dark grey pen; each draw function keeps to coordinates
    // 0..15, since a pen outline adds one pixel to the right and bottom of each rectangle.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(40, 40, 40));
    draw(p);
    return QIcon(pixmap);
}

// Paper at the top, the body, then the printed sheet in front; later rectangles cover earlier
// ones, so this order gives the front sheet over the body.
void drawPrinter(QPainter& p) {
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 8, 5);
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(1, 6, 14, 6);
    p.setBrush(Qt::white);
    p.drawRect(4, 10, 8, 5);
}

// A page under a magnifying glass, and a page with a folded corner.
void drawPreview(QPainter& p) {
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 9, 12);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(6, 6, 6, 6);
    p.drawLine(11, 11, 14, 14);
}

void drawPdf(QPainter& p) {
    p.setBrush(Qt::white);
    p.drawPolygon(
        QPolygon({QPoint(2, 1), QPoint(10, 1), QPoint(14, 5), QPoint(14, 15), QPoint(2, 15)}));
    // The red strokes on the page with the cut corner stand for lines of text.
    p.setPen(QColor(200, 30, 30));
    p.drawLine(5, 8, 11, 8);
    p.drawLine(5, 11, 11, 11);
}

// A line that runs to the right edge, turns back with an arrowhead at (5,8), continues on the line
// below; the vertical line at x = 15 stands for the view's edge.
void drawWrappedLines(QPainter& p) {
    p.drawLine(1, 3, 14, 3);
    p.drawLine(14, 3, 14, 8);
    p.drawLine(14, 8, 5, 8);
    p.drawLine(5, 8, 7, 6);
    p.drawLine(5, 8, 7, 10);
    p.drawLine(1, 13, 9, 13);
    p.drawLine(15, 1, 15, 15);
}

// Column widths of the design for grid columns 1..6.
constexpr int kDesignWidths[] = {64, 80, 334, 64, 321, 64};

}  // namespace

// m_model is built from m_session's document, so m_session has to be declared before m_model in
// the class; members are initialised in declaration order, not in the order written here.
ViewerWindow::ViewerWindow(Database& database, UserPrompts& prompts, KeyboardLayout& layout,
                           ViewerHost& host, QWidget* parent)
    : QMainWindow(parent),
      m_prompts(prompts),
      m_session(database, layout, host),
      m_model(std::make_unique<DocumentGridModel>(m_session.document())) {
    setObjectName(QStringLiteral("TChenelTab"));
    setWindowFlag(Qt::Window);
    setWindowTitle(u("Телепрограммы"));
    // The order matters: buildViews makes m_textBar and the grid that the tool bar and popup menu
    // use, and buildMenus puts the tool bar's print, preview and PDF actions into its menu.
    buildViews();
    buildToolBar();
    buildMenus();
    buildPopupMenu();
    buildShortcuts();
    m_findDialog = new FindReplaceDialog(this);
    // The listener is set only once every widget exists, because each callback touches the grid,
    // the editor or the text view.
    document().setListener(this);
    resize(1000, 680);
    // Fills the grid, text view, toggles, categories and gluing panel from the document as the
    // session holds it now.
    renderAll();
}

ViewerWindow::~ViewerWindow() {
    // Detaching first keeps the document from calling back into a window that is going away; a
    // modal present() still waiting in its loop is released.
    document().setListener(nullptr);
    if (m_modalLoop)
        m_modalLoop->quit();
}

// ---- building

QAction* ViewerWindow::addAction(QWidget* to, const char* name, const QString& text) {
    // Each action is owned by the window, carries its design name as object name, and is added to
    // the given tool bar, menu bar or menu.
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    to->addAction(action);
    return action;
}

void ViewerWindow::buildViews() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    // The panel is hidden unless a gluing is presented; present() sets its visibility from the
    // request.
    m_gluingPanel = new QFrame(central);
    m_gluingPanel->setObjectName(QStringLiteral("Panel1"));
    m_gluingPanel->setFrameShape(QFrame::StyledPanel);
    m_gluingPanel->setMinimumHeight(135);
    m_gluingPanel->hide();
    buildGluingPanel();
    layout->addWidget(m_gluingPanel);

    m_textGroup = new QGroupBox(u(" Текст программы "), central);
    m_textGroup->setObjectName(QStringLiteral("GroupBox1"));
    auto* groupLayout = new QVBoxLayout(m_textGroup);
    groupLayout->setContentsMargins(4, 4, 4, 4);
    m_textBar = new QToolBar(m_textGroup);
    m_textBar->setObjectName(QStringLiteral("TextBar"));
    m_textBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    groupLayout->addWidget(m_textBar);

    // The stack holds the grid and the text view; modeChanged switches between them by the
    // document's mode.
    m_views = new QStackedWidget(m_textGroup);
    m_grid = new DocumentGridView(m_views);
    m_grid->setModel(m_model.get());
    m_grid->setItemDelegate(new GridCellDelegate(*m_model, *m_grid));
    m_grid->setCornerText(toQString(ProgrammeDocument::header()[kColNumber]));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_views->addWidget(m_grid);

    // The editor is a child of the grid's viewport, so the rectangles visualRect returns, which
    // are in viewport coordinates, can be used as its geometry directly; it floats over the
    // current cell and is not part of the stack.
    m_cellEditor = new QPlainTextEdit(m_grid->viewport());
    m_cellEditor->setObjectName(QStringLiteral("Memo1"));
    m_cellEditor->setFrameShape(QFrame::NoFrame);
    m_cellEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cellEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cellEditor->document()->setDocumentMargin(1);
    QPalette moneyGreen = m_cellEditor->palette();
    moneyGreen.setColor(QPalette::Base, QColor(0xC0, 0xDC, 0xC0));
    moneyGreen.setColor(QPalette::Text, Qt::black);
    m_cellEditor->setPalette(moneyGreen);
    m_cellEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter commits the editor's text when it loses focus and turns Tab and Backtab into
    // moves between cells.
    m_cellEditor->installEventFilter(this);
    m_cellEditor->hide();

    m_textView = new QPlainTextEdit(m_views);
    m_textView->setObjectName(QStringLiteral("RichMemo"));
    m_textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_textView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter lets Ctrl+Z reach the window's undo action instead of the text view's own undo.
    m_textView->installEventFilter(this);
    m_views->addWidget(m_textView);
    groupLayout->addWidget(m_views, 1);
    layout->addWidget(m_textGroup, 1);
    setCentralWidget(central);

    // A row holds at least one line of text plus the delegate's margin above and below; with a
    // font height of 13 and a margin of 2 that is 17, and kDefaultRowHeight is used when it is
    // larger.
    const int lineHeight = m_grid->fontMetrics().height() + 2 * GridCellDelegate::kMargin;
    m_grid->verticalHeader()->setDefaultSectionSize(std::max(kDefaultRowHeight, lineHeight));
    m_grid->verticalHeader()->setMinimumWidth(26);
    initialColumnWidths();

    // The selection model exists only after setModel, so this connection has to follow it.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { gridCurrentChanged(current); });
    connect(m_grid, &QAbstractItemView::clicked, this, [this] { stringGrid1Click(); });
    // After a scroll the editor no longer lies over its cell, so its text is committed and it is
    // hidden until the next placement.
    connect(m_grid, &DocumentGridView::scrolled, this, [this] { hideCellEditor(); });
    connect(m_grid, &DocumentGridView::rowDragged, this,
            [this](int from, int to) { rowDragged(from, to); });
    connect(m_grid, &DocumentGridView::cellsResized, this, [this] { fitCellEditor(); });
    // An edit request only moves focus into an editor already shown, with the caret after its last
    // character.
    connect(m_grid, &DocumentGridView::editRequested, this, [this] {
        if (m_cellEditor->isVisible()) {
            m_cellEditor->setFocus();
            m_cellEditor->moveCursor(QTextCursor::End);
        }
    });
}

// Grid column c shows header column c + 1; header column 0 is the row number, shown as the corner
// text. Each width is the design width or the title's width plus 16 pixels, whichever is larger: a
// title 100 pixels wide gives 116 against a design width of 64. kDesignWidths needs at least
// kGridColumnCount - 1 entries.
void ViewerWindow::initialColumnWidths() {
    const QFontMetrics metrics = m_grid->horizontalHeader()->fontMetrics();
    for (int column = 0; column < kGridColumnCount - 1; ++column) {
        const QString title = toQString(ProgrammeDocument::header()[column + 1]);
        m_grid->setColumnWidth(
            column, std::max(kDesignWidths[column], metrics.horizontalAdvance(title) + 16));
    }
}

void ViewerWindow::buildToolBar() {
    QStyle* s = style();
    // The order of these calls is the order of the buttons on the bar.
    m_saveAction = addAction(m_textBar, "SpeedButton7", u("Сохранить"));
    m_saveAction->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    m_saveAction->setToolTip(u("Сохранить склейку по дням"));
    m_saveAction->setShortcut(QKeySequence::Save);
    m_printAction = addAction(m_textBar, "SpeedButton6", u("Печать"));
    m_printAction->setIcon(drawnIcon(drawPrinter));
    m_printAction->setShortcut(QKeySequence::Print);
    m_previewAction = addAction(m_textBar, "PrintPreview1", u("Предварительный просмотр"));
    m_previewAction->setIcon(drawnIcon(drawPreview));
    m_pdfAction = addAction(m_textBar, "SavePdf1", u("Сохранить в PDF"));
    m_pdfAction->setIcon(drawnIcon(drawPdf));
    m_undoAction = addAction(m_textBar, "SpeedButton9", u("Отменить"));
    m_undoAction->setIcon(s->standardIcon(QStyle::SP_ArrowBack));
    m_undoAction->setToolTip(u("Undo"));
    m_undoAction->setStatusTip(u("Reverts the last action"));
    m_undoAction->setShortcut(QKeySequence::Undo);
    m_clearAction = addAction(m_textBar, "SpeedButton10", u("Очистить"));
    m_clearAction->setIcon(s->standardIcon(QStyle::SP_DialogDiscardButton));
    m_clearAction->setToolTip(u("Delete"));
    m_clearAction->setStatusTip(u("Erases the selection"));
    m_findAction = addAction(m_textBar, "SpeedButton1", u("Найти"));
    m_findAction->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    m_findAction->setToolTip(u("Найти и заменить"));
    m_findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    m_textBar->addSeparator();
    m_wrapAction = addAction(m_textBar, "SpeedButton8", u("По ширине"));
    m_wrapAction->setIcon(drawnIcon(drawWrappedLines));
    // Checkable, so triggered passes the new check state to the handler.
    m_wrapAction->setCheckable(true);
    m_wrapAction->setToolTip(u("Отобразить текст в зоне видимости"));
    m_markersAction = addAction(m_textBar, "SysButton", u("¶ ¬"));
    m_markersAction->setCheckable(true);
    m_textBar->addSeparator();
    // The categories list follows the document; activated is emitted only for a choice made by the
    // person, so renderCategories setting the current index does not call selectCategory back.
    m_categories = new QComboBox(m_textBar);
    m_categories->setObjectName(QStringLiteral("ComboBox1"));
    m_categories->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_categories->setMinimumContentsLength(12);
    m_textBar->addWidget(m_categories);
    m_replaceAction = addAction(m_textBar, "SpeedButton2", u("Выполнить автозамену"));
    m_abbreviateAction = addAction(m_textBar, "SokrStart", u("Сократить программу"));

    // The tool buttons carry the design names too.
    for (QAction* action : m_textBar->actions()) {
        // Separators and the action addWidget made for the combo box have no object name, so they
        // are skipped and the combo box keeps its own name.
        if (QWidget* button = m_textBar->widgetForAction(action);
            button && action != nullptr && !action->objectName().isEmpty())
            button->setObjectName(action->objectName());
    }
    m_printAction->setToolTip(u("Печать"));
    // The design's picture buttons, and the two added beside the print
    // button; the others carry their captions.
    for (QAction* pictured : {m_printAction, m_previewAction, m_pdfAction, m_undoAction,
                              m_clearAction, m_findAction, m_wrapAction}) {
        // Only these buttons show just their icon; the caption stays as the button's tooltip
        // unless one is set.
        if (auto* button = qobject_cast<QToolButton*>(m_textBar->widgetForAction(pictured)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }

    connect(m_saveAction, &QAction::triggered, this, [this] { speedButton7Click(); });
    connect(m_printAction, &QAction::triggered, this, [this] { speedButton6Click(); });
    connect(m_previewAction, &QAction::triggered, this, [this] { printPreviewClick(); });
    connect(m_pdfAction, &QAction::triggered, this, [this] { savePdfClick(); });
    connect(m_undoAction, &QAction::triggered, this, [this] { speedButton9Click(); });
    connect(m_clearAction, &QAction::triggered, this, [this] { speedButton10Click(); });
    connect(m_wrapAction, &QAction::triggered, this,
            [this](bool checked) { speedButton8Click(checked); });
    connect(m_markersAction, &QAction::triggered, this,
            [this](bool checked) { sysButtonClick(checked); });
    // The combo box's row index is the document's category index.
    connect(m_categories, &QComboBox::activated, this,
            [this](int index) { document().selectCategory(index); });
    connect(m_findAction, &QAction::triggered, this, [this] { speedButton1Click(); });
    connect(m_replaceAction, &QAction::triggered, this, [this] { speedButton2Click(); });
    connect(m_abbreviateAction, &QAction::triggered, this, [this] { sokrStartClick(); });
}

void ViewerWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    // These entries sit directly on the menu bar and run their command when chosen; only Печать
    // opens a menu.
    QAction* text = addAction(bar, "N7", u("Текст "));
    QAction* table = addAction(bar, "N12", u("Таблица "));
    QAction* abbreviated = addAction(bar, "N13", u("Сокращенка "));
    QAction* xml = addAction(bar, "XML1", u("XML - вариант программы"));
    QAction* xmltv = addAction(bar, "XMLTV1", u("Экспорт в XMLTV..."));
    connect(xmltv, &QAction::triggered, this, [this] { xmltvExportClick(); });
    // Printing, the print preview and the PDF, as on the tool bar.
    QMenu* printing = bar->addMenu(u("Печать"));
    printing->setObjectName(QStringLiteral("PrintMenu1"));
    // The same action objects as on the tool bar, so their shortcuts, icons and enabled state are
    // shared.
    printing->addAction(m_printAction);
    printing->addAction(m_previewAction);
    printing->addAction(m_pdfAction);
    m_replacementEditorAction = addAction(bar, "N15", u("Редактор автозамен слов"));
    m_abbreviationEditorAction = addAction(bar, "N14", u("Редактор сокращенного варианта"));
    // Disables the two rule editor entries until a launcher is given; it has to come after both
    // actions exist.
    setRuleEditorLauncher(nullptr);
    connect(m_replacementEditorAction, &QAction::triggered, this, [this] { n15Click(); });
    connect(m_abbreviationEditorAction, &QAction::triggered, this, [this] { n14Click(); });
    connect(abbreviated, &QAction::triggered, this, [this] { n13Click(); });
    connect(text, &QAction::triggered, this, [this] { n7Click(); });
    connect(table, &QAction::triggered, this, [this] { n12Click(); });
    connect(xml, &QAction::triggered, this, [this] { xml1Click(); });
}

void ViewerWindow::setRuleEditorLauncher(RuleEditorLauncher* launcher) {
    // The two entries are enabled exactly when a launcher is set; n15Click and n14Click check for
    // null as well.
    m_ruleEditors = launcher;
    m_replacementEditorAction->setEnabled(launcher != nullptr);
    m_abbreviationEditorAction->setEnabled(launcher != nullptr);
}

void ViewerWindow::buildPopupMenu() {
    // One popup menu serves the grid, the cell editor and the text view; its commands look at the
    // document's mode to decide what they act on.
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* copy = addAction(m_popup, "N8", u("Копировать"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, [this] { n8Click(); });
    QAction* selectAll = addAction(m_popup, "N4", u("Выделить ВСЕ"));
    selectAll->setShortcut(QKeySequence::SelectAll);
    m_popup->addSeparator();
    QAction* insertRow = addAction(m_popup, "N10", u("Вставить строку"));
    QAction* deleteRow = addAction(m_popup, "N11", u("Удалить строку"));
    m_popup->addSeparator();
    QAction* sentence = addAction(m_popup, "N1", u("Как в предложениях."));
    QAction* lower = addAction(m_popup, "N2", u("все строчные"));
    QAction* upper = addAction(m_popup, "N3", u("ВСЕ ПРОПИСНЫЕ"));
    QAction* words = addAction(m_popup, "N5", u("Все Слова С Заглавных"));
    // Shortcuts work while the menu is closed.
    QMainWindow::addAction(copy);
    QMainWindow::addAction(selectAll);

    connect(selectAll, &QAction::triggered, this, [this] { n4Click(); });
    connect(insertRow, &QAction::triggered, this, [this] { n10Click(); });
    connect(deleteRow, &QAction::triggered, this, [this] { n11Click(); });
    connect(sentence, &QAction::triggered, this, [this] { caseChange(CaseChange::Sentence); });
    connect(lower, &QAction::triggered, this, [this] { caseChange(CaseChange::Lower); });
    connect(upper, &QAction::triggered, this, [this] { caseChange(CaseChange::Upper); });
    connect(words, &QAction::triggered, this, [this] { caseChange(CaseChange::Words); });

    // Builds a slot that opens the popup where the click was; scroll areas report that point in
    // their viewport's coordinates, so the grid and the text view map from their viewports.
    const auto popupAt = [this](QWidget* over) {
        return [this, over](const QPoint& pos) { m_popup->exec(over->mapToGlobal(pos)); };
    };
    connect(m_grid, &QWidget::customContextMenuRequested, this, popupAt(m_grid->viewport()));
    connect(m_cellEditor, &QWidget::customContextMenuRequested, this, popupAt(m_cellEditor));
    connect(m_textView, &QWidget::customContextMenuRequested, this,
            popupAt(m_textView->viewport()));
}

void ViewerWindow::buildShortcuts() {
    // Escape closes the window, which runs closeEvent and, when modal, ends the wait in present().
    auto* closeAction = new QAction(this);
    closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    QMainWindow::addAction(closeAction);
}

// ---- showing and closing

bool ViewerWindow::openProgramme(int64_t key, Modality modality) {
    OpeningResult opening;
    // If preparing throws, the error is shown and opening keeps its default value; the window is
    // shown only when the opening succeeded.
    guarded([&] { opening = prepareProgrammeOpening(m_session.database(), m_prompts, key); });
    if (!opening.opened)
        return false;
    // For a modal showing this returns only after the window has closed.
    showProgramme(key, opening.documentName, modality);
    return true;
}

void ViewerWindow::showProgramme(int64_t key, const std::string& documentName, Modality modality) {
    present({key, false, documentName}, modality);
}

void ViewerWindow::showGluing(const std::string& documentName) {
    // A gluing already on screen is only renamed and brought forward, keeping the channel and date
    // choices of its panel; otherwise a new gluing is presented with key 0.
    if (isVisible() && m_session.isShown() && document().gluingMode()) {
        document().setName(documentName);
        setWindowTitle(toQString(documentName));
        raise();
        activateWindow();
        return;
    }
    present({0, true, documentName}, Modality::Modeless);
}

void ViewerWindow::present(const ShowRequest& request, Modality modality) {
    if (isVisible())
        close();  // the gluing view: its close step runs and its document goes
    // Application modality blocks input to the other windows until this one closes.
    setWindowModality(modality == Modality::Modal ? Qt::ApplicationModal : Qt::NonModal);
    m_gluingPanel->setVisible(request.gluing);
    setWindowTitle(toQString(request.documentName));
    // While the session loads, the listener callbacks return at once; renderAll then draws
    // everything in one pass.
    m_rendering = true;
    guarded([&] { m_session.show(request); });
    m_rendering = false;
    renderAll();
    // Row heights are reset after the model's content is in place.
    m_grid->resetRowHeights();
    show();
    raise();
    activateWindow();
    if (document().mode() == ViewMode::Table)
        m_grid->setFocus();
    else
        m_textView->setFocus();
    if (modality == Modality::Modal) {
        // The nested loop blocks here until closeEvent or the destructor quits it; m_modalLoop is
        // cleared afterwards so a later close does not quit a loop that no longer exists.
        QEventLoop loop;
        m_modalLoop = &loop;
        loop.exec();
        m_modalLoop = nullptr;
    }
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    // The typed text reaches the document before the session closes it.
    commitCellEditor();
    guarded([&] { m_session.close(); });
    m_cellEditor->hide();
    event->accept();
    if (m_modalLoop)
        m_modalLoop->quit();
}

// ---- rendering the document

void ViewerWindow::renderAll() {
    // The model reset comes first; modeChanged then picks the view and places the editor, and the
    // grid's current index follows the document's current cell last.
    m_model->documentReset();
    renderTextView();
    renderToggles();
    renderCategories();
    renderGluingPanel();
    modeChanged();
    moveCurrentIndexToDocument();
}

void ViewerWindow::renderTextView() {
    m_textView->setPlainText(toQString(joinLinesLf(document().textLines())));
    // Marking the view unmodified means it matches the document; pullTextEdits writes back only
    // after the person has typed.
    m_textView->document()->setModified(false);
}

void ViewerWindow::renderToggles() {
    m_markersAction->setChecked(document().markersShown());
    const bool wrapped = document().wrapped();
    m_wrapAction->setChecked(wrapped);
    // A wrapped view needs no horizontal scroll bar; unwrapped lines get one as needed.
    m_textView->setLineWrapMode(wrapped ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_textView->setHorizontalScrollBarPolicy(wrapped ? Qt::ScrollBarAlwaysOff
                                                     : Qt::ScrollBarAsNeeded);
}

void ViewerWindow::renderCategories() {
    // The list is refilled from scratch, then shows the document's selected category.
    m_categories->clear();
    for (const std::string& name : document().categories())
        m_categories->addItem(toQString(name));
    m_categories->setCurrentIndex(document().selectedCategory());
}

// The editor stays over the current cell through a change of the rows when
// it was shown; the model's reset may scroll, which hides it, so whether it
// was shown is taken first.
void ViewerWindow::gridReset() {
    // During present() the full render follows the session's load, so this reset is skipped.
    if (m_rendering)
        return;
    const bool editorShown = m_cellEditor->isVisible();
    m_model->documentReset();
    moveCurrentIndexToDocument();
    if (editorShown)
        placeCellEditor();
}

void ViewerWindow::gridChanged() {
    if (m_rendering)
        return;
    // Cell contents or row heights may have moved, so a shown editor is placed again over the
    // current cell.
    m_model->documentChanged();
    if (m_cellEditor->isVisible())
        placeCellEditor();
}

void ViewerWindow::cellChanged(int row, int column) {
    if (m_rendering)
        return;
    m_model->documentCellChanged(row, column);
    const std::optional<GridCell> editor = document().editorCell();
    // The editor is refreshed only when it shows that very cell and nothing was typed into it, so
    // an edit in progress is not overwritten; a rule run changing cell (3,2) while the editor sits
    // untouched on (3,2) shows the new text there.
    if (editor && *editor == GridCell{row, column} && !m_cellEditor->document()->isModified()) {
        m_cellEditor->setPlainText(toEditorText(document().cell(row, column)));
        m_cellEditor->document()->setModified(false);
    }
}

void ViewerWindow::textReset() {
    // When the document's text came from the view itself, redrawing would reset the view's cursor,
    // and setPlainText would also drop its undo history.
    if (m_rendering || m_pullingText)
        return;
    renderTextView();
}

void ViewerWindow::modeChanged() {
    if (m_rendering)
        return;
    const bool table = document().mode() == ViewMode::Table;
    // The abbreviation command is offered only in table mode; leaving the table commits and hides
    // the editor, and returning places it again if the document still has an editor cell.
    m_views->setCurrentWidget(table ? static_cast<QWidget*>(m_grid) : m_textView);
    m_abbreviateAction->setVisible(table);
    if (!table) {
        commitCellEditor();
        m_cellEditor->hide();
    } else if (document().editorCell()) {
        placeCellEditor();
    }
}

void ViewerWindow::currentCellChanged() {
    // m_syncingCurrent means the change came from the grid; m_followLater means a find and replace
    // run is going on, so following is put off.
    if (m_rendering || m_syncingCurrent)
        return;
    if (m_followLater) {
        followCurrentCellLater();
        return;
    }
    moveCurrentIndexToDocument();
    if (document().mode() == ViewMode::Table)
        placeCellEditor();
}

void ViewerWindow::moveCurrentIndexToDocument() {
    const QModelIndex index = m_model->tableIndex(document().currentCell());
    // Nothing is set when the grid is already there; the flag keeps gridCurrentChanged from
    // writing the same cell back into the document.
    if (m_grid->currentIndex() == index)
        return;
    m_syncingCurrent = true;
    m_grid->setCurrentIndex(index);
    m_syncingCurrent = false;
}

// ---- the in-place editor

void ViewerWindow::placeCellEditor() {
    // The editor exists only in table mode.
    if (document().mode() != ViewMode::Table) {
        m_cellEditor->hide();
        return;
    }
    const QModelIndex index = m_model->tableIndex(document().currentCell());
    m_grid->scrollTo(index);  // may scroll, which hides the editor first
    // placeEditor gives the cell's text; the editor is cleared of its modified mark so a later
    // commit writes back only what the person types.
    m_cellEditor->setPlainText(toEditorText(document().placeEditor()));
    m_cellEditor->document()->setModified(false);
    // The rectangle is taken after scrollTo, so it is where the cell now lies.
    m_cellEditor->setGeometry(m_grid->visualRect(index));
    m_cellEditor->show();
}

void ViewerWindow::fitCellEditor() {
    // Called when cells are resized: the editor follows its cell's new rectangle but is not shown
    // if hidden.
    const std::optional<GridCell> cell = document().editorCell();
    if (cell && m_cellEditor->isVisible())
        m_cellEditor->setGeometry(m_grid->visualRect(m_model->tableIndex(*cell)));
}

void ViewerWindow::hideCellEditor() {
    if (!m_cellEditor->isVisible())
        return;
    // The text is committed before the document drops its editor cell, since the commit needs that
    // cell.
    commitCellEditor();
    document().hideEditor();
    m_cellEditor->hide();
}

void ViewerWindow::commitCellEditor() {
    // Nothing is written without an editor cell or without typing; if writing back throws, the
    // error is shown and the modified mark is still cleared.
    if (!document().editorCell() || !m_cellEditor->document()->isModified())
        return;
    guarded([&] { document().writeBackEditor(fromEditorText(plainText(m_cellEditor))); });
    m_cellEditor->document()->setModified(false);
}

void ViewerWindow::stringGrid1Click() {
    // A click on the cell that is already current raises no currentChanged, so the click itself
    // places the editor.
    commitCellEditor();
    placeCellEditor();
}

void ViewerWindow::gridCurrentChanged(const QModelIndex& current) {
    if (m_syncingCurrent || !current.isValid())
        return;
    // The commit comes before the move, so the typed text goes to the old cell; the flag stops the
    // document's currentCellChanged from moving the grid back.
    commitCellEditor();
    m_syncingCurrent = true;
    document().setCurrentCell(DocumentGridModel::gridCell(current));
    m_syncingCurrent = false;
    placeCellEditor();
}

void ViewerWindow::rowDragged(int from, int to) {
    commitCellEditor();
    // The document's row numbers are one above the grid's: dragging grid row 0 to row 2 moves
    // document row 1 to row 3.
    document().moveRow(from + 1, to + 1);
}

void ViewerWindow::pullTextEdits() {
    if (!m_textView->document()->isModified())
        return;
    // The flag keeps textReset from redrawing the view with the text just taken from it.
    m_pullingText = true;
    document().setText(fromQString(plainText(m_textView)));
    m_pullingText = false;
    m_textView->document()->setModified(false);
}

bool ViewerWindow::eventFilter(QObject* watched, QEvent* event) {
    // Losing focus commits the text but does not consume the event.
    if (watched == m_cellEditor && event->type() == QEvent::FocusOut) {
        commitCellEditor();
    } else if (watched == m_cellEditor && event->type() == QEvent::KeyPress) {
        // Tab moves to the next cell, as it does on the grid.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            commitCellEditor();
            GridCell cell = document().currentCell();
            // Tab moves one column right, Backtab one left; returning true keeps the editor from
            // inserting a tab character.
            cell.column += key->key() == Qt::Key_Tab ? 1 : -1;
            document().setCurrentCell(cell);
            m_grid->setFocus();
            return true;
        }
    } else if (watched == m_textView && event->type() == QEvent::ShortcutOverride) {
        // Ctrl+Z in the text view is the viewer's undo (which knows TextUndo),
        // not only the text view's own.
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo)) {
            // Ignoring a ShortcutOverride lets the key go to the shortcut, here the window's undo
            // action, instead of the text view taking it as a key press.
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- the commands

template <typename Work>
void ViewerWindow::guarded(Work&& work) {
    try {
        work();
    } catch (const std::exception& e) {
        m_prompts.showError(e.what());
    }
}

void ViewerWindow::n7Click() {
    // The editor's text is committed before the grid is left for the text view.
    commitCellEditor();
    document().showText();
    m_textView->setFocus();
}

void ViewerWindow::n12Click() {
    document().showTable();
    m_grid->setFocus();
}

void ViewerWindow::xml1Click() {
    commitCellEditor();
    document().showXml();
    m_textView->setFocus();
}

// The selection is the text view's in text mode, else the cell editor's; an
// editor hidden by scrolling has none (TextUndo is saved all the same).
void ViewerWindow::caseChange(CaseChange change) {
    // The document's text is brought up to date with the view before the case change.
    pullTextEdits();
    if (document().mode() == ViewMode::Text)
        replaceSelection(m_textView, change);
    else
        replaceSelection(m_cellEditor->isVisible() ? m_cellEditor : nullptr, change);
}

void ViewerWindow::replaceSelection(QPlainTextEdit* edit, CaseChange change) {
    // Without an editor the document still gets the call, with an empty selection.
    if (!edit) {
        document().changeCaseOfSelection(change, {});
        return;
    }
    QTextCursor cursor = edit->textCursor();
    QString selected = cursor.selectedText();
    // Qt reports line breaks in a selection as U+2029 or U+2028; they become LF to match the
    // document's text.
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    selected.replace(QChar::LineSeparator, QLatin1Char('\n'));
    const QString changed =
        toQString(document().changeCaseOfSelection(change, fromQString(selected)));
    // Nothing is inserted when there is no selection or the case is already so, which keeps a
    // useless step out of the edit's undo history.
    if (selected.isEmpty() || changed == selected)
        return;
    const int start = cursor.selectionStart();
    cursor.insertText(changed);
    cursor.setPosition(start);
    // The new text is selected again so a second case change acts on the same span: changing "abc
    // def" selected from 4 gives an end of 4 + 7 = 11.
    cursor.setPosition(start + static_cast<int>(changed.size()), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

void ViewerWindow::n10Click() {
    commitCellEditor();
    document().insertRow();
    if (document().mode() == ViewMode::Table)
        m_grid->setFocus();
}

void ViewerWindow::n11Click() {
    commitCellEditor();
    document().deleteRow();
}

void ViewerWindow::n4Click() {
    // In table mode select all does nothing.
    if (document().mode() == ViewMode::Text)
        m_textView->selectAll();
}

void ViewerWindow::speedButton9Click() {
    commitCellEditor();
    pullTextEdits();
    // ViewUndo leaves the step to the text view's own undo stack; other outcomes are handled by
    // the document.
    if (document().undo(m_prompts) == UndoOutcome::ViewUndo)
        m_textView->undo();
}

void ViewerWindow::speedButton10Click() {
    commitCellEditor();
    document().clearDocument();
}

void ViewerWindow::sysButtonClick(bool shown) {
    // The view's edits are taken into the document before the markers change how the text is
    // drawn.
    pullTextEdits();
    document().setMarkersShown(shown);
    m_markersAction->setChecked(shown);
}

void ViewerWindow::speedButton8Click(bool wrapped) {
    // The tool button and the text view follow the document's wrap setting.
    document().setWrapped(wrapped);
    renderToggles();
}

// ---- the gluing panel and the XMLTV export

// Panel1: "Показать." and the select-all box over the channel list, the
// date choice beside it.
void ViewerWindow::buildGluingPanel() {
    auto* panelLayout = new QHBoxLayout(m_gluingPanel);
    panelLayout->setContentsMargins(6, 4, 6, 4);
    auto* channels = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    auto* showGlued = new QToolButton(m_gluingPanel);
    showGlued->setObjectName(QStringLiteral("SpeedButton3"));
    showGlued->setText(u("Показать."));
    showGlued->setToolButtonStyle(Qt::ToolButtonTextOnly);
    showGlued->setAutoRaise(false);
    showGlued->setMinimumWidth(100);
    m_showGluedButton = showGlued;
    m_selectAllBox = new QCheckBox(u("Выбрать / Убрать ВСЕ КАНАЛЫ"), m_gluingPanel);
    m_selectAllBox->setObjectName(QStringLiteral("CheckBox3"));
    top->addWidget(showGlued);
    top->addSpacing(12);
    top->addWidget(m_selectAllBox);
    top->addStretch(1);
    channels->addLayout(top);
    m_channelList = new CheckListBox(4, m_gluingPanel);
    m_channelList->setObjectName(QStringLiteral("CheckListBox1"));
    m_channelList->setMinimumHeight(80);
    channels->addWidget(m_channelList, 1);
    panelLayout->addLayout(channels, 1);

    m_dateChoice = new QGroupBox(u("Выбор даты"), m_gluingPanel);
    m_dateChoice->setObjectName(QStringLiteral("RadioGroup1"));
    m_dateLayout = new QGridLayout(m_dateChoice);
    m_dateLayout->setContentsMargins(6, 2, 6, 2);
    m_dateLayout->setVerticalSpacing(0);
    // Each date button's id is its index: 0 for the whole week, then the session's dates in order.
    m_dateButtons = new QButtonGroup(m_dateChoice);
    panelLayout->addWidget(m_dateChoice);

    connect(showGlued, &QToolButton::clicked, this, [this] { speedButton3Click(); });
    connect(m_selectAllBox, &QCheckBox::clicked, this,
            [this](bool checked) { checkBox3Click(checked); });
    // itemChanged also fires when rendering sets check states; channelTicked ignores those.
    connect(m_channelList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        channelTicked(m_channelList->row(item), item->checkState() == Qt::Checked);
    });
    // idToggled fires for the button turned off as well as the one turned on; only the one turned
    // on is taken.
    connect(m_dateButtons, &QButtonGroup::idToggled, this, [this](int item, bool checked) {
        if (checked)
            dateChosen(item);
    });
}

// The panel as the session holds it: the channel lines with their ticks,
// and the date choice laid out in two columns, filled column by column.
void ViewerWindow::renderGluingPanel() {
    const GluingPanel& panel = m_session.gluingPanel();
    // While the flag is set, ticks and date toggles raised by this redraw do not go back to the
    // session.
    m_renderingPanel = true;
    m_selectAllBox->setChecked(panel.allSelected());
    m_channelList->clear();
    for (const std::string& line : panel.channelLines()) {
        auto* item = new QListWidgetItem(toQString(line), m_channelList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Items start unticked; renderChannelTicks then sets them from the panel.
        item->setCheckState(Qt::Unchecked);
    }
    m_channelList->fitColumns();
    renderChannelTicks();

    for (QAbstractButton* button : m_dateButtons->buttons()) {
        // Old date buttons are taken out of the group and deleted, which also removes them from
        // the layout.
        m_dateButtons->removeButton(button);
        delete button;
    }
    QStringList items{u("Вся неделя")};
    for (const std::string& date : panel.dates())
        items.push_back(toQString(date));
    // Half the items rounded up: a whole week with 7 dates makes 8 items and 4 per column, so item
    // 5 goes to row 1 of column 1; with 6 dates, 7 items still give 4, and the second column holds
    // 3.
    const int perColumn = (static_cast<int>(items.size()) + 1) / 2;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], m_dateChoice);
        m_dateButtons->addButton(button, i);
        m_dateLayout->addWidget(button, i % perColumn, i / perColumn);
        // The panel's chosen date uses the same index as the button ids.
        button->setChecked(i == panel.chosenDate());
    }
    m_renderingPanel = false;
}

void ViewerWindow::renderChannelTicks() {
    const GluingPanel& panel = m_session.gluingPanel();
    // Called both from renderGluingPanel, where the flag is already set, and on its own, so the
    // flag is restored rather than cleared.
    const bool rendering = m_renderingPanel;
    m_renderingPanel = true;
    for (int line = 0; line < m_channelList->count(); ++line)
        m_channelList->item(line)->setCheckState(
            panel.isChecked(static_cast<size_t>(line)) ? Qt::Checked : Qt::Unchecked);
    m_renderingPanel = rendering;
}

void ViewerWindow::channelTicked(int line, bool checked) {
    GluingPanel& panel = m_session.gluingPanel();
    // Ticks from rendering and lines beyond the panel's channel lines are ignored.
    if (m_renderingPanel || line < 0 || static_cast<size_t>(line) >= panel.channelLines().size())
        return;
    panel.setChecked(static_cast<size_t>(line), checked);
}

void ViewerWindow::checkBox3Click(bool checked) {
    // The panel decides which channels are ticked; the list is redrawn from it.
    m_session.gluingPanel().selectAll(checked);
    m_selectAllBox->setChecked(checked);
    renderChannelTicks();
}

void ViewerWindow::dateChosen(int item) {
    // The radio button ids are the item numbers the panel expects.
    if (!m_renderingPanel)
        m_session.gluingPanel().chooseDate(item);
}

// The document is rebuilt from scratch: what was typed into the editor goes
// with the rest, and the editor waits for the next click on the grid.
void ViewerWindow::speedButton3Click() {
    m_cellEditor->hide();
    document().hideEditor();
    // If the rebuild throws, the error is shown and the grid still gets its row heights reset and
    // focus.
    guarded([&] { m_session.showGlued(); });
    m_grid->resetRowHeights();
    m_grid->setFocus();
}

void ViewerWindow::xmltvExportClick() {
    commitCellEditor();
    // The committed editor text is part of the exported document.
    guarded([&] { exportDocumentAsXmltv(document(), m_prompts); });
}

// ---- rewriting by rules

void ViewerWindow::speedButton2Click() {
    commitCellEditor();
    pullTextEdits();
    // A throwing replacement leaves NoCategory, so focus does not move; a Text outcome puts focus
    // in the text view.
    AutoReplaceOutcome outcome = AutoReplaceOutcome::NoCategory;
    guarded([&] { outcome = autoReplaceDocument(document(), m_session.database(), m_prompts); });
    if (outcome == AutoReplaceOutcome::Text)
        m_textView->setFocus();
}

void ViewerWindow::sokrStartClick() {
    commitCellEditor();
    // Runs with the session's database; errors are shown through the prompts.
    guarded([&] { abbreviateDocument(document(), m_session.database()); });
}

void ViewerWindow::n13Click() {
    commitCellEditor();
    // The abbreviated version is shown in the text view, which then takes focus.
    showAbbreviatedText(document());
    m_textView->setFocus();
}

void ViewerWindow::speedButton1Click() {
    // Find and replace works only on the table; in text mode the command does nothing.
    if (document().mode() != ViewMode::Table)
        return;
    commitCellEditor();
    const ReplaceMode mode = m_findDialog->ask();
    if (mode == ReplaceMode::Closed)
        return;
    const std::string findText = fromQString(m_findDialog->findText());
    const std::string replaceText = fromQString(m_findDialog->replaceText());
    // During the run each change of current cell is put off to one later placement; afterwards the
    // placement is done at once.
    m_followLater = true;
    guarded([&] { findAndReplaceInDocument(document(), findText, replaceText, mode, m_prompts); });
    m_followLater = false;
    // The timer queued during the run still fires later but finds m_followPending cleared and does
    // nothing.
    followCurrentCell();
    m_grid->setFocus();
}

void ViewerWindow::n15Click() {
    if (!m_ruleEditors)
        return;
    commitCellEditor();
    m_ruleEditors->showReplacementRuleEditor();
    // The replacement rules may have added or removed categories, so the list is reloaded and
    // drawn again.
    guarded([&] { m_session.reloadCategories(); });
    renderCategories();
}

void ViewerWindow::n14Click() {
    if (!m_ruleEditors)
        return;
    commitCellEditor();
    m_ruleEditors->showAbbreviationRuleEditor();
    // The abbreviation rules may have changed, so the session's cache of them is reloaded.
    guarded([&] { m_session.reloadSokrCache(); });
}

// The run makes every row current in turn; scrolling the grid and moving the
// editor for each would cost more than the run itself, and nothing is
// painted between two questions anyway.
void ViewerWindow::followCurrentCellLater() {
    // At most one timer is pending; later changes during the run only leave the flag set.
    if (m_followPending)
        return;
    m_followPending = true;
    QTimer::singleShot(0, this, [this] { followCurrentCell(); });
}

void ViewerWindow::followCurrentCell() {
    // Nothing is done unless a placement is pending.
    if (!m_followPending)
        return;
    m_followPending = false;
    moveCurrentIndexToDocument();
    placeCellEditor();
}

// ---- output

// What the person typed last is in the document before it is handed on.
void ViewerWindow::prepareOutput() {
    commitCellEditor();
    pullTextEdits();
    // Printing uses the text view's font.
    m_systemPrinter.setFont(m_textView->font());
}

void ViewerWindow::speedButton7Click() {
    prepareOutput();
    // The file format is the host's.
    guarded([&] { saveDocument(document(), m_session.host().fileFormat(), m_prompts); });
}

void ViewerWindow::speedButton6Click() {
    prepareOutput();
    // The document is printed with the session's keyboard layout.
    guarded([&] { printDocument(document(), *m_printer, m_session.layout(), m_prompts); });
}

// The text view's selection in text mode (then no longer selected), the
// grid's lines in table mode.
void ViewerWindow::n8Click() {
    prepareOutput();
    // In table mode the selection stays empty and the document copies the grid's lines.
    QTextCursor cursor = m_textView->textCursor();
    QString selected;
    if (document().mode() == ViewMode::Text) {
        selected = cursor.selectedText();
        selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        selected.replace(QChar::LineSeparator, QLatin1Char('\n'));
    }
    guarded(
        [&] { copyDocument(document(), fromQString(selected), *m_clipboard, m_session.layout()); });
    // The cursor is taken again after the copy and its selection cleared, leaving the text
    // unselected.
    cursor = m_textView->textCursor();
    cursor.clearSelection();
    m_textView->setTextCursor(cursor);
}

void ViewerWindow::printPreviewClick() {
    prepareOutput();
    // The preview uses its own high-resolution printer named after the print job; the text is
    // computed once, before the dialog opens.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(u(kPrintJobTitle));
    const QString text = toQString(printedText(document()));
    const QFont font = m_textView->font();
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreviewDialog"));
    preview.setWindowTitle(u("Предварительный просмотр"));
    // The slot captures the text and font by reference; both outlive exec(), which returns only
    // when the dialog closes.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&](QPrinter* target) { printPlainText(*target, font, text); });
    preview.exec();
}

void ViewerWindow::savePdfClick() {
    prepareOutput();
    // The document goes to PDF through m_printer; errors are shown through the prompts.
    guarded([&] { saveDocumentAsPdf(document(), *m_printer, m_prompts); });
}

QWidget* ViewerWindow::gluingPanel() const {
    // The panel widget, shown only while a gluing is presented.
    return m_gluingPanel;
}

}  // namespace mirvaly
