#pragma once

// TChenelTab, the viewer window: one programme, or several glued by days, as
// the grid StringGrid1 with its in-place editor Memo1, or as the text view
// RichMemo. The window renders the ViewerSession's document and writes the
// person's edits back into it; the behaviour of every command is the
// document's (programme_document.h) or the session's (viewer_session.h).
//
// Texts cross between Unicode and Windows-1251 here only. Failures of the
// store inside a command reach the prompts' standard error box; the window
// stays usable. The collaborators outlive the window.

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <string>

#include "common/clipboard.h"
#include "common/keyboard_layout.h"
#include "common/printer.h"
#include "common/qt_clipboard.h"
#include "common/qt_printer.h"
#include "common/user_prompts.h"
#include "store/database.h"
#include "viewer/programme_document.h"
#include "viewer/rule_editor_launcher.h"
#include "viewer/viewer_host.h"
#include "viewer/viewer_session.h"

class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QEventLoop;
class QFrame;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QToolBar;

namespace mirvaly {

class CheckListBox;
class DocumentGridModel;
class DocumentGridView;
class FindReplaceDialog;

class ViewerWindow : public QMainWindow, private DocumentListener {
    Q_OBJECT
public:
    ViewerWindow(Database& database, UserPrompts& prompts, KeyboardLayout& layout, ViewerHost& host,
                 QWidget* parent = nullptr);
    ~ViewerWindow() override;

    enum class Modality { Modal, Modeless };

    // "Просмотреть программу" for the programme `key`: the refusals and the
    // status step of the opening (open_programme.h), then the show in
    // single-programme mode, modal unless asked otherwise. A gluing view that
    // is open is closed first (its document is discarded, as closing
    // discards it). False when the opening was refused.
    bool openProgramme(int64_t key, Modality modality = Modality::Modal);
    // The show alone, for a programme whose opening step has been done:
    // single-programme mode, the gluing panel hidden, caption `documentName`.
    void showProgramme(int64_t key, const std::string& documentName,
                       Modality modality = Modality::Modal);
    // "Склейка по дням": the gluing panel shown, nothing loaded, modeless.
    // While the gluing view is open it is only renamed and raised.
    void showGluing(const std::string& documentName);

    // The rule editors behind N15 and N14, installed by the program's wiring;
    // the two menu items are enabled while one is set. Not owned.
    void setRuleEditorLauncher(RuleEditorLauncher* launcher);
    // The clipboard and the printer the output commands use; the system's
    // (QtClipboard, QtPrinter in the text view's font) unless replaced. Both
    // outlive the window.
    void setClipboard(Clipboard& clipboard) { m_clipboard = &clipboard; }
    void setPrinter(Printer& printer) { m_printer = &printer; }

    ViewerSession& session() { return m_session; }
    ProgrammeDocument& document() { return m_session.document(); }

    // The controls, for the parts that fill them later and for tests.
    QWidget* gluingPanel() const;  // Panel1
    DocumentGridView* grid() const { return m_grid; }
    QPlainTextEdit* cellEditor() const { return m_cellEditor; }
    QPlainTextEdit* textView() const { return m_textView; }
    QComboBox* categoryChooser() const { return m_categories; }
    QMenu* popupMenu() const { return m_popup; }
    CheckListBox* channelList() const { return m_channelList; }            // CheckListBox1
    QCheckBox* selectAllBox() const { return m_selectAllBox; }             // CheckBox3
    QGroupBox* dateChoice() const { return m_dateChoice; }                 // RadioGroup1
    FindReplaceDialog* findReplaceDialog() const { return m_findDialog; }  // TReplaceForm

    // The handlers, public so that later parts and the tests call them as
    // the controls do.
    void n7Click();                      // "Текст "
    void n12Click();                     // "Таблица "
    void xml1Click();                    // "XML - вариант программы"
    void caseChange(CaseChange change);  // N2, N3, N1, N5
    void n10Click();                     // "Вставить строку"
    void n11Click();                     // "Удалить строку"
    void n4Click();                      // "Выделить ВСЕ"
    void speedButton9Click();            // undo
    void speedButton10Click();           // clear
    void sysButtonClick(bool shown);     // "¶ ¬"
    void speedButton8Click(bool wrapped);  // "Отобразить текст в зоне видимости"
    void stringGrid1Click();               // the editor onto the current cell
    // Memo1Exit: a modified editor text goes into the cell it came from.
    void commitCellEditor();
    // The text view's content into the document, when the person changed it.
    void pullTextEdits();
    // The gluing panel: "Показать.", "Выбрать / Убрать ВСЕ КАНАЛЫ", a tick
    // of CheckListBox1 line `line`, item `item` of RadioGroup1.
    void speedButton3Click();
    void checkBox3Click(bool checked);
    void channelTicked(int line, bool checked);
    void dateChosen(int item);
    // "Экспорт в XMLTV...": the grid as an XMLTV file, the place asked for.
    void xmltvExportClick();
    // Rewriting by rules (document_rewriting.h).
    void speedButton2Click();  // "Выполнить автозамену" with the category of ComboBox1
    void sokrStartClick();  // "Сократить программу"
    void n13Click();        // "Сокращенка "
    // "Найти и заменить": table mode only; the dialog, then the run over the
    // current column, the grid following the row examined.
    void speedButton1Click();
    // The rule editors, modal; afterwards the replacement categories (N15)
    // or the abbreviation rule cache (N14) are read again.
    void n15Click();
    void n14Click();
    // Output (document_output.h): "Сохранить" in the format of the host's
    // FileFormat, print, "Копировать", and beyond the design the print
    // preview and "Сохранить в PDF".
    void speedButton7Click();
    void speedButton6Click();
    void n8Click();
    void printPreviewClick();
    void savePdfClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // DocumentListener
    void gridReset() override;
    void gridChanged() override;
    void cellChanged(int row, int column) override;
    void textReset() override;
    void modeChanged() override;
    void currentCellChanged() override;

    void buildMenus();
    void buildToolBar();
    void buildViews();
    void buildPopupMenu();
    void buildShortcuts();
    void buildGluingPanel();
    void renderGluingPanel();
    void renderChannelTicks();
    QAction* addAction(QWidget* to, const char* name, const QString& text);
    void present(const ShowRequest& request, Modality modality);
    void renderAll();
    void renderTextView();
    void renderToggles();
    void renderCategories();
    void moveCurrentIndexToDocument();
    void placeCellEditor();
    void hideCellEditor();
    void fitCellEditor();
    void gridCurrentChanged(const QModelIndex& current);
    void rowDragged(int from, int to);
    void replaceSelection(QPlainTextEdit* edit, CaseChange change);
    void initialColumnWidths();
    template <typename Work>
    void guarded(Work&& work);
    void followCurrentCellLater();
    void followCurrentCell();
    void prepareOutput();

    UserPrompts& m_prompts;
    ViewerSession m_session;
    QtClipboard m_systemClipboard;
    QtPrinter m_systemPrinter;
    Clipboard* m_clipboard = &m_systemClipboard;
    Printer* m_printer = &m_systemPrinter;
    std::unique_ptr<DocumentGridModel> m_model;

    QFrame* m_gluingPanel = nullptr;   // Panel1
    QGroupBox* m_textGroup = nullptr;  // " Текст программы "
    QToolBar* m_textBar = nullptr;     // TextBar
    QStackedWidget* m_views = nullptr;
    DocumentGridView* m_grid = nullptr;      // StringGrid1
    QPlainTextEdit* m_cellEditor = nullptr;  // Memo1
    QPlainTextEdit* m_textView = nullptr;    // RichMemo
    QComboBox* m_categories = nullptr;       // ComboBox1
    QMenu* m_popup = nullptr;                // PopupMenu1
    QAction* m_saveAction = nullptr;         // SpeedButton7
    QAction* m_printAction = nullptr;        // SpeedButton6
    QAction* m_previewAction = nullptr;      // PrintPreview1
    QAction* m_pdfAction = nullptr;          // SavePdf1
    QAction* m_undoAction = nullptr;         // SpeedButton9
    QAction* m_clearAction = nullptr;        // SpeedButton10
    QAction* m_findAction = nullptr;         // SpeedButton1
    QAction* m_wrapAction = nullptr;         // SpeedButton8
    QAction* m_markersAction = nullptr;      // SysButton
    QAction* m_replaceAction = nullptr;      // SpeedButton2
    QAction* m_abbreviateAction = nullptr;   // SokrStart

    // The rule editors' menu items and what opens them.
    QAction* m_replacementEditorAction = nullptr;   // N15
    QAction* m_abbreviationEditorAction = nullptr;  // N14
    RuleEditorLauncher* m_ruleEditors = nullptr;

    // The gluing panel's controls, in Panel1.
    QAbstractButton* m_showGluedButton = nullptr;  // SpeedButton3
    QCheckBox* m_selectAllBox = nullptr;           // CheckBox3
    CheckListBox* m_channelList = nullptr;         // CheckListBox1
    QGroupBox* m_dateChoice = nullptr;             // RadioGroup1
    QGridLayout* m_dateLayout = nullptr;
    QButtonGroup* m_dateButtons = nullptr;
    bool m_renderingPanel = false;
    FindReplaceDialog* m_findDialog = nullptr;  // TReplaceForm, kept between uses
    // While find and replace runs, the grid catches up with the document's
    // current cell when events are next processed (a question), not at
    // every row.
    bool m_followLater = false;
    bool m_followPending = false;

    QEventLoop* m_modalLoop = nullptr;  // while shown modally
    bool m_syncingCurrent = false;
    bool m_rendering = false;  // the show step runs; the window renders once after it
    bool m_pullingText = false;
    bool m_closing = false;
};

}  // namespace mirvaly
