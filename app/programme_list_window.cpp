#include "app/programme_list_window.h"

#include <algorithm>

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/status_box_log.h"
#include "app/status_box_window.h"
#include "common/codec.h"
#include "common/error_text.h"
#include "common/message_box_prompts_window.h"
#include "common/qt_text.h"
#include "programmes/list_query.h"
#include "programmes/status_highlight.h"
#include "service/exchange_protocol.h"
#include "store/row_table_model.h"
#include "viewer/open_programme.h"

namespace mirvaly {
namespace {

constexpr int kStartupPromptMs = 1000;
constexpr int kAutoCheckMs = 300000;
// How soon a close that waits for a stopped refresh is tried again.
constexpr int kCloseRetryMs = 20;

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The widest text the column "Дата сохранения" shows: every weekday and month
// abbreviation with a two-digit day and a time.
int savedDateTextWidth(const QFontMetrics& metrics) {
    const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int widest = 0;
    for (const char* day : days)
        for (const char* month : months)
            widest = std::max(widest, metrics.horizontalAdvance(
                                          QStringLiteral("%1 %2 28 00:00:00 ").arg(day, month)));
    return widest;
}

// Cell text in the colour of highlighted menu items; the two status texts
// that matter are then painted over in black on red or green.
class StatusColourDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Highlight));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QString cell = index.data(Qt::DisplayRole).toString();
        CellHighlight highlight = statusHighlight(fromQString(cell));
        if (!highlight.highlighted)
            return;
        painter->save();
        const Rgb& bg = highlight.background;
        painter->fillRect(option.rect, QColor(bg.red, bg.green, bg.blue));
        const Rgb& fg = highlight.text;
        painter->setPen(QColor(fg.red, fg.green, fg.blue));
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, cell);
        painter->restore();
    }
};

// The grid shows the list's rows in the list's display order: the list
// decides which rows show and where, the proxy only follows it.
class ShownRowsProxy : public QSortFilterProxyModel {
public:
    ShownRowsProxy(const ProgrammeList& list, QObject* parent)
        : QSortFilterProxyModel(parent), m_list(list) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        return m_list.shownPosition(row) >= 0;
    }
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        return m_list.shownPosition(left.row()) < m_list.shownPosition(right.row());
    }

private:
    const ProgrammeList& m_list;
};

}  // namespace

ProgrammeListWindow::ProgrammeListWindow(AppSettings& settings, Database& database,
                                         UserPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), m_settings(settings), m_prompts(prompts), m_list(database) {
    setObjectName(QStringLiteral("TForm1"));
    // The design's size to start with; the layout makes it larger where the
    // font needs more.
    resize(884, 502);
    setWindowTitle(toQString(cp("Телепрограммы v. ") + settings.connection.progVersion + ".0 |"));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* topRow = new QHBoxLayout;
    topRow->setContentsMargins(0, 0, 0, 0);
    buildTopRow(central, topRow);
    column->addLayout(topRow);
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(4, 0, 0, 0);
    buildChannelFilter(central, filterRow);
    column->addLayout(filterRow);
    buildGrid();
    column->addWidget(m_grid, 1);

    auto* bottomRow = new QHBoxLayout;
    bottomRow->setContentsMargins(0, 0, 0, 0);
    buildBusyRow(central, bottomRow);
    column->addLayout(bottomRow);
    setCentralWidget(central);
    m_statusLog = std::make_unique<StatusBoxLog>(*m_statusBox, *m_progress, *m_cancelButton);

    buildMenus();
    buildTimers();
    applySettingsToMenu();
    fitControlsToFont();
}

ProgrammeListWindow::~ProgrammeListWindow() {
    // The grid and the proxy are child objects and outlive the model otherwise.
    m_grid->setModel(nullptr);
    m_proxy->setSourceModel(nullptr);
}

template <typename Work>
void ProgrammeListWindow::guarded(Work&& work) {
    runGuarded(m_prompts, std::forward<Work>(work));
}

void ProgrammeListWindow::buildTopRow(QWidget* parent, QHBoxLayout* row) {
    m_refreshButton = new QToolButton(parent);
    m_refreshButton->setObjectName(QStringLiteral("SpeedButton1"));
    m_refreshButton->setText(text("Обновить"));
    m_refreshButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_refreshButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_refreshButton->setAutoRaise(true);
    keepDesignSize(m_refreshButton, {81, 27});
    connect(m_refreshButton, &QToolButton::clicked, this, [this] {
        guarded([&] {
            if (m_refresh)
                m_refresh->refresh();
        });
    });
    row->addWidget(m_refreshButton);

    m_openButton = new QPushButton(text("Просмотреть программу"), parent);
    m_openButton->setObjectName(QStringLiteral("Button4"));
    keepDesignSize(m_openButton, {137, 27});
    connect(m_openButton, &QPushButton::clicked, this, [this] { openCurrentProgramme(); });
    row->addWidget(m_openButton);
    row->addWidget(buildVariantGroup(parent));
    row->addStretch(1);
    row->addWidget(buildDateList(parent));
}

// The status box, and beside it while an operation waits for the service
// the busy bar and "Прервать" (Esc as well, only then).
void ProgrammeListWindow::buildBusyRow(QWidget* parent, QHBoxLayout* row) {
    m_statusBox = new StatusBox(parent);
    m_progress = new QProgressBar(parent);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setMaximumWidth(200);
    m_progress->hide();
    m_cancelButton = new QPushButton(text("Прервать"), parent);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setToolTip(text("Прервать обновление (Esc)"));
    m_cancelButton->hide();
    auto* cancelKey = new QAction(m_cancelButton);
    cancelKey->setObjectName(QStringLiteral("CancelAction"));
    cancelKey->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelKey->setShortcutContext(Qt::WindowShortcut);
    m_cancelButton->addAction(cancelKey);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelRefresh(); });
    connect(cancelKey, &QAction::triggered, this, [this] { cancelRefresh(); });
    row->addWidget(m_statusBox, 1);
    row->addWidget(m_progress);
    row->addWidget(m_cancelButton);
}

void ProgrammeListWindow::cancelRefresh() {
    if (m_refresh)
        m_refresh->cancel();
}

QGroupBox* ProgrammeListWindow::buildVariantGroup(QWidget* parent) {
    m_variantGroup = new QGroupBox(text("Показывать"), parent);
    m_variantGroup->setObjectName(QStringLiteral("RadioGroup1"));
    // The title sits on the frame's top line, as on the design, so that the
    // items fit into the group's 32 pixels with the design's font.
    const int titleMargin = fontMetrics().height() / 2;
    m_variantGroup->setStyleSheet(
        QStringLiteral("QGroupBox#RadioGroup1 { border: 1px solid palette(mid); border-radius: 2px;"
                       " margin-top: %1px; }"
                       "QGroupBox#RadioGroup1::title { subcontrol-origin: margin; left: 7px; "
                       "padding: 0 2px; }")
            .arg(titleMargin));
    keepDesignSize(m_variantGroup, {449, 32});
    auto* items = new QHBoxLayout(m_variantGroup);
    items->setContentsMargins(6, titleMargin, 6, 0);
    m_variantButtons = new QButtonGroup(m_variantGroup);
    const char* const captions[] = {"Все программы", "Расписание", "Правки", "Анонсы"};
    for (int i = 0; i < 4; ++i) {
        auto* item = new QRadioButton(text(captions[i]), m_variantGroup);
        item->setFont(font());
        m_variantButtons->addButton(item, i);
        items->addWidget(item, 1);
    }
    m_variantButtons->button(kVariantAll)->setChecked(true);
    connect(m_variantButtons, &QButtonGroup::idClicked, this, [this] { filterList(); });
    return m_variantGroup;
}

QComboBox* ProgrammeListWindow::buildDateList(QWidget* parent) {
    m_dateList = new QComboBox(parent);
    m_dateList->setObjectName(QStringLiteral("ComboBox1"));
    m_dateList->setEditable(false);
    QFont dateFont = m_dateList->font();
    dateFont.setPixelSize(16);
    m_dateList->setFont(dateFont);
    keepDesignSize(m_dateList, {145, 0});
    auto* dateView = new QListView(m_dateList);
    dateView->setStyleSheet(QStringLiteral("QListView::item { height: %1px; }")
                                .arg(std::max(20, m_dateList->fontMetrics().height() + 2)));
    m_dateList->setView(dateView);
    connect(m_dateList, &QComboBox::activated, this, [this] { filterList(); });
    return m_dateList;
}

// "Канал:" above the list: the rows shown follow the text as it is typed;
// Ctrl+F goes there from anywhere in the window.
void ProgrammeListWindow::buildChannelFilter(QWidget* parent, QHBoxLayout* row) {
    auto* label = new QLabel(text("Канал:"), parent);
    label->setObjectName(QStringLiteral("ChannelFilterLabel"));
    m_channelFilter = new QLineEdit(parent);
    m_channelFilter->setObjectName(QStringLiteral("ChannelFilter"));
    m_channelFilter->setClearButtonEnabled(true);
    m_channelFilter->setToolTip(
        text("Показывать только программы каналов с этим текстом (Ctrl+F)"));
    m_channelFilter->setMinimumWidth(m_channelFilter->fontMetrics().averageCharWidth() * 30);
    label->setBuddy(m_channelFilter);
    connect(m_channelFilter, &QLineEdit::textChanged, this,
            [this](const QString& typed) { filterChannels(typed); });
    auto* find = new QAction(this);
    find->setObjectName(QStringLiteral("FindChannel"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_channelFilter->setFocus(Qt::ShortcutFocusReason);
        m_channelFilter->selectAll();
    });
    addAction(find);
    row->addWidget(label);
    row->addWidget(m_channelFilter);
    row->addStretch(1);
}

void ProgrammeListWindow::buildGrid() {
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_model = std::make_unique<RowTableModel>(m_list.rows(), m_prompts);
    m_proxy = new ShownRowsProxy(m_list, this);
    m_proxy->setSourceModel(m_model.get());
    m_proxy->sort(0);
    m_grid->setModel(m_proxy);
    m_grid->setItemDelegate(new StatusColourDelegate(m_grid));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->setWordWrap(false);
    // Cut off at the cell's edge as the design's grid does, without an ellipsis.
    m_grid->setTextElideMode(Qt::ElideNone);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setFixedWidth(14);
    // Room for the sort mark from the start, so that sorting clips no title.
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    fitGridToFont();
    const QString hint = text(
        "Нажав на ПРОГРАММЕ другую клавишу мышки, Вы сможете ее переполучить (если программа "
        "загружена не полностью).");
    m_grid->setToolTip(hint);
    m_grid->viewport()->setToolTip(hint);

    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // While the rows are rearranged the list places the cursor.
                if (!current.isValid() || m_arranging)
                    return;
                m_list.setCurrentRow(m_proxy->mapToSource(current).row());
                m_model->setIndicatorRow(m_list.currentRow());
            });
    m_grid->horizontalHeader()->setSectionsClickable(true);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { sortByColumn(column); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_arranging)
            markSelectedRows();
    });
    connect(m_model.get(), &QAbstractItemModel::modelReset, this,
            [this] { moveGridCursor(m_list.currentRow()); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { openCurrentProgramme(); });
    buildGridMenu();
}

// The grid's pop-up menu: the re-fetch of the programme under the cursor.
// The design's size is where a control starts; it grows to what its text
// needs in the window's font, and keeps that size in its row.
void ProgrammeListWindow::keepDesignSize(QWidget* control, QSize design) {
    control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_designSizes.emplace_back(control, design);
}

void ProgrammeListWindow::fitControlsToFont() {
    for (const auto& [control, design] : m_designSizes) {
        control->setMinimumSize(0, 0);
        control->setMinimumSize(control->sizeHint().expandedTo(design));
    }
}

// Rows as high as the font needs; columns as wide as the design says or as
// their titles (and the saved date's text) need, whichever is wider.
void ProgrammeListWindow::fitGridToFont() {
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    QHeaderView* header = m_grid->horizontalHeader();
    const int cellMargins =
        2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1) + 1;
    const auto& columns = m_list.rows().columns();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        int width = std::max(columns[i].width, header->sectionSizeHint(i));
        if (columns[i].field == kDateField)
            width = std::max(width, savedDateTextWidth(m_grid->fontMetrics()) + cellMargins);
        m_grid->setColumnWidth(i, width);
    }
}

void ProgrammeListWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_grid) {
        fitControlsToFont();
        fitGridToFont();
    }
}

void ProgrammeListWindow::buildGridMenu() {
    m_gridMenu = new QMenu(m_grid);
    m_gridMenu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* refetch = m_gridMenu->addAction(text("Перечитать эту программу"));
    refetch->setObjectName(QStringLiteral("N6"));
    connect(refetch, &QAction::triggered, this, [this] {
        guarded([&] {
            if (m_refresh)
                m_refresh->refetchCurrent();
        });
    });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_gridMenu->popup(m_grid->viewport()->mapToGlobal(at)); });
}

void ProgrammeListWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto addBarItem = [&](const char* name, const char* caption) {
        QAction* action = bar->addAction(text(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    connect(addBarItem("N5", "Выгрузить отмеченные программы в файлы"), &QAction::triggered, this,
            [this] {
                guarded([&] {
                    if (m_export)
                        m_export->exportMarked();
                });
            });
    addBarItem("N7", "|");
    connect(addBarItem("N1", "Склейка по дням"), &QAction::triggered, this,
            [this] { openGluing(); });
    addBarItem("N8", "|");
    buildSettingsMenu(bar->addMenu(text("Настройки")));
}

void ProgrammeListWindow::buildSettingsMenu(QMenu* settings) {
    settings->setObjectName(QStringLiteral("N2"));
    buildFormatMenu(settings->addMenu(text("Формат сохранения документов")));

    m_findNewTv = settings->addAction(text("Проверять новые программы каждые 5 минут"));
    m_findNewTv->setObjectName(QStringLiteral("FindNewTv"));
    m_findNewTv->setCheckable(true);
    connect(m_findNewTv, &QAction::triggered, this, [this] { switchAutoCheck(); });

    m_shiftTime = settings->addAction(text("Автоматически адаптировать часовой пояс"));
    m_shiftTime->setObjectName(QStringLiteral("ShiftTime"));
    m_shiftTime->setCheckable(true);
    connect(m_shiftTime, &QAction::toggled, this,
            [this](bool on) { m_settings.shiftTimeAuto = on; });

    QAction* connection = settings->addAction(text(protocol::kConnectionSettingsItem));
    connection->setObjectName(QStringLiteral("N4"));
    connect(connection, &QAction::triggered, this, [this] {
        guarded([&] {
            if (m_connectionSettings)
                m_connectionSettings->showConnectionSettings();
        });
    });
    settings->addSeparator()->setObjectName(QStringLiteral("N9"));
    QAction* reset = settings->addAction(text("Удалить все программы. (Reset!)"));
    reset->setObjectName(QStringLiteral("Reset1"));
    connect(reset, &QAction::triggered, this, [this] {
        guarded([&] {
            if (m_refresh)
                m_refresh->resetStore();
        });
    });
}

// The document format: three radio items of one group (TXT1, RTF1, DOS1).
void ProgrammeListWindow::buildFormatMenu(QMenu* formats) {
    formats->setObjectName(QStringLiteral("N3"));
    auto* formatGroup = new QActionGroup(formats);
    formatGroup->setExclusive(true);
    auto addFormat = [&](const char* name, const char* caption, int code) {
        QAction* action = formats->addAction(text(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        formatGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, code] { m_settings.fileFormat = code; });
        return action;
    };
    m_txtFormat = addFormat("TXT1", "в формате TXT", kFormatTxt);
    m_rtfFormat = addFormat("RTF1", "в формате RTF", kFormatRtf);
    m_dosFormat = addFormat("DOS1", "в формате DOS", kFormatDos);
    m_txtFormat->setChecked(true);
}

void ProgrammeListWindow::buildTimers() {
    m_startupTimer = new QTimer(this);
    m_startupTimer->setObjectName(QStringLiteral("Timer1"));
    m_startupTimer->setSingleShot(true);
    m_startupTimer->setInterval(kStartupPromptMs);
    connect(m_startupTimer, &QTimer::timeout, this, [this] {
        guarded([&] {
            if (m_refresh)
                m_refresh->startupPrompt();
        });
    });

    m_autoCheckTimer = new QTimer(this);
    m_autoCheckTimer->setObjectName(QStringLiteral("FindNewTvTimer1"));
    m_autoCheckTimer->setInterval(kAutoCheckMs);
    // The five minutes count from the end of a check, however it ended.
    connect(m_autoCheckTimer, &QTimer::timeout, this, [this] {
        m_autoCheckTimer->stop();
        guarded([&] {
            if (m_refresh)
                m_refresh->autoCheck();
        });
        if (m_settings.findNewTv)
            m_autoCheckTimer->start();
    });
}

void ProgrammeListWindow::applySettingsToMenu() {
    // A format number other than 0, 1, 2 ticks nothing new: TXT1 stays.
    if (m_settings.fileFormat == kFormatRtf)
        m_rtfFormat->setChecked(true);
    if (m_settings.fileFormat == kFormatDos)
        m_dosFormat->setChecked(true);
    m_findNewTv->setChecked(m_settings.findNewTv);
    m_shiftTime->setChecked(m_settings.shiftTimeAuto);
}

void ProgrammeListWindow::start() {
    filterList();
    m_startupTimer->start();
    if (m_settings.findNewTv)
        m_autoCheckTimer->start();
}

void ProgrammeListWindow::filterList() {
    guarded([&] {
        m_list.setVariantIndex(m_variantButtons->checkedId());
        m_list.selectDate(fromQString(m_dateList->currentText()));
        m_list.filter();
    });
    showListState();
}

// The date list and the grid's cursor follow the list after a filter.
void ProgrammeListWindow::showListState() {
    m_dateList->blockSignals(true);
    m_dateList->clear();
    for (const std::string& date : m_list.dates())
        m_dateList->addItem(toQString(date));
    m_dateList->setCurrentIndex(m_list.selectedDateIndex());
    m_dateList->blockSignals(false);
    moveGridCursor(m_list.currentRow());
}

void ProgrammeListWindow::moveGridCursor(int row) {
    m_model->setIndicatorRow(row);
    if (row < 0 || row >= m_model->rowCount())
        return;
    QModelIndex current = m_grid->currentIndex();
    int column = current.isValid() ? current.column() : 0;
    const QModelIndex shown = m_proxy->mapFromSource(m_model->index(row, column));
    if (!shown.isValid())
        return;
    m_grid->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::NoUpdate);
    m_grid->scrollTo(shown);
}

// The list rearranges its display and places the cursor; the grid follows.
template <typename Change>
void ProgrammeListWindow::rearrange(Change&& change) {
    m_arranging = true;
    change();
    m_proxy->invalidate();
    m_arranging = false;
    markSelectedRows();
    moveGridCursor(m_list.currentRow());
}

void ProgrammeListWindow::filterChannels(const QString& typed) {
    rearrange([&] { m_list.setChannelFilter(fromQString(typed)); });
}

// A click on a column title sorts by it; a second click reverses the order.
void ProgrammeListWindow::sortByColumn(int column) {
    rearrange([&] { m_list.sortByColumn(column); });
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSortIndicatorShown(m_list.sortColumn() >= 0);
    header->setSortIndicator(m_list.sortColumn(),
                             m_list.sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void ProgrammeListWindow::restoreListPosition() {
    m_list.restorePosition();
    moveGridCursor(m_list.currentRow());
}

// The grid's marks are the list's, which the export reads.
void ProgrammeListWindow::markSelectedRows() {
    std::vector<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows.push_back(m_proxy->mapToSource(index).row());
    m_list.setMarkedRows(std::move(rows));
}

StatusLog& ProgrammeListWindow::statusLog() {
    return *m_statusLog;
}

void ProgrammeListWindow::setWindowTitle1251(const std::string& title) {
    setWindowTitle(toQString(title));
}

void ProgrammeListWindow::openCurrentProgramme() {
    const std::optional<ListedProgramme> current = m_list.currentProgramme();
    guarded([&] {
        if (m_viewer)
            m_viewer->openProgramme(current ? current->key : 0);
    });
}

void ProgrammeListWindow::openGluing() {
    guarded([&] {
        if (m_viewer)
            m_viewer->showGluing(gluingDocumentName(m_list.selectedDate()));
    });
}

// The timer follows the check mark, which the item has just flipped.
void ProgrammeListWindow::switchAutoCheck() {
    m_settings.findNewTv = m_findNewTv->isChecked();
    if (m_settings.findNewTv) {
        m_autoCheckTimer->start();
        m_prompts.inform(cp("Автообновление включено."), kApplicationTitle, PromptIcon::None,
                         false);
    } else {
        m_autoCheckTimer->stop();
        m_prompts.inform(cp("Автообновление отключено."), kApplicationTitle, PromptIcon::None,
                         false);
    }
}

void ProgrammeListWindow::closeEvent(QCloseEvent* event) {
    // The close step would end the store under a running refresh: the refresh
    // is cancelled, and the window closes as soon as it has ended.
    if (m_refresh && m_refresh->isBusy()) {
        event->ignore();
        m_refresh->cancel();
        QTimer::singleShot(kCloseRetryMs, this, [this] {
            if (m_terminating)
                continueTermination();
            else
                close();
        });
        return;
    }
    m_startupTimer->stop();
    m_autoCheckTimer->stop();
    if (m_onClose) {
        auto handler = std::move(m_onClose);
        m_onClose = nullptr;
        handler();
    }
    QMainWindow::closeEvent(event);
}

void ProgrammeListWindow::closeOnTermination() {
    if (m_refresh && m_refresh->isBusy())
        m_refresh->cancel();
    if (!m_terminating) {
        m_terminating = true;
        // Every box that opens from now on is answered, the close step's own
        // (a commit that fails, say) included: nobody is there to click it.
        auto* answerer = new QTimer(this);
        answerer->setInterval(50);
        connect(answerer, &QTimer::timeout, this, &ProgrammeListWindow::answerOpenBox);
        answerer->start();
    }
    QTimer::singleShot(0, this, &ProgrammeListWindow::continueTermination);
}

// Dismisses an open pop-up menu and the topmost modal box or dialog (No,
// Cancel). True when one was open.
bool ProgrammeListWindow::answerOpenBox() {
    bool answered = false;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        answered = true;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        answered = true;
    }
    return answered;
}

// A box that is open belongs to some operation waiting for its answer; the
// close step may run only once that operation has gone on and returned to the
// main event loop, or it would go on with a closed store.
void ProgrammeListWindow::continueTermination() {
    if (!isVisible())
        return;
    if (answerOpenBox() || QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(50, this, &ProgrammeListWindow::continueTermination);
        return;
    }
    close();
}

}  // namespace mirvaly
