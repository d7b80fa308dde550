/*
 * Implements the program's prompts with Qt message boxes and file dialogs parented to m_parent.
 * Every box goes through run, which renames the Yes, No and Cancel buttons, widens the box for its
 * caption, makes it application-modal and executes it; the question forms and the error box run
 * topmost. Texts arrive as Windows-1251 and pass through toQString, while file paths use QFile's
 * local 8-bit encoding in both directions.
 */
#include "common/message_box_prompts_window.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QStyle>

#include "common/qt_text.h"

namespace mirvaly {
namespace {

QMessageBox::Icon toQtIcon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::Warning:
            return QMessageBox::Warning;
        case PromptIcon::Error:
            return QMessageBox::Critical;
        case PromptIcon::Question:
            return QMessageBox::Question;
        case PromptIcon::None:
            break;
    }
    // PromptIcon::None and any unlisted value get no icon.
    return QMessageBox::NoIcon;
}

// The box is at least as wide as its caption needs in the title bar (in the
// bold face title bars mostly use, beside the bar's icon and buttons): the
// window manager cuts a caption that is wider than its box, and a short text
// makes a narrow box.
void fitCaption(QMessageBox& box) {
    // Relies on QMessageBox laying itself out in a grid; with any other layout the box keeps its
    // natural width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    // Four title-bar heights leave room for the bar's icon and buttons; e.g. a 200-pixel caption
    // with a 20-pixel bar gives a 280-pixel spacer.
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 4 * bar;
    // The spacer spans every column in a new bottom row, so it sets a minimum width without adding
    // height.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

int MessageBoxPrompts::run(QMessageBox& box, bool topmost) {
    // The buttons speak the program's language whatever translations are
    // installed.
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
        {QMessageBox::Yes, "Да"}, {QMessageBox::No, "Нет"}, {QMessageBox::Cancel, "Отмена"}};
    for (const auto& [which, caption] : captions)
        if (QAbstractButton* button = box.button(which))
            button->setText(QString::fromUtf8(caption));
    fitCaption(box);
    box.setWindowModality(Qt::ApplicationModal);
    if (topmost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box.exec();
}

void MessageBoxPrompts::inform(const std::string& text, const std::string& caption, PromptIcon icon,
                               bool topmost) {
    QMessageBox box(toQtIcon(icon), toQString(caption), toQString(text), QMessageBox::Ok, m_parent);
    run(box, topmost);
}

bool MessageBoxPrompts::askYesNo(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, toQString(caption), toQString(text),
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    // Any result but Yes, a dismissed box included, reads as No.
    return run(box, true) == QMessageBox::Yes;
}

bool MessageBoxPrompts::askYesNoDefaultNo(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, toQString(caption), toQString(text),
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(QMessageBox::No);
    return run(box, true) == QMessageBox::Yes;
}

PromptAnswer MessageBoxPrompts::askYesNoCancel(const std::string& text,
                                               const std::string& caption) {
    QMessageBox box(QMessageBox::Question, toQString(caption), toQString(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_parent);
    switch (run(box, true)) {
        case QMessageBox::Yes:
            return PromptAnswer::Yes;
        case QMessageBox::No:
            return PromptAnswer::No;
        // Cancel, and any other result such as closing the box, maps to Cancel.
        default:
            return PromptAnswer::Cancel;
    }
}

std::optional<std::string> MessageBoxPrompts::chooseSaveFile(const std::string& title,
                                                             const std::string& suggestedName,
                                                             const std::string& filter,
                                                             const std::string& startFolder) {
    QString start = toQString(suggestedName);
    // With a start folder, the suggested name is joined onto it; otherwise the bare name is
    // passed.
    if (!startFolder.empty())
        start = QDir(QFile::decodeName(QByteArray::fromStdString(startFolder))).filePath(start);
    const QString path =
        QFileDialog::getSaveFileName(m_parent, toQString(title), start, toQString(filter));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return std::nullopt;
    return QFile::encodeName(path).toStdString();
}

std::optional<std::string> MessageBoxPrompts::chooseFolder(const std::string& title,
                                                           const std::string& startFolder) {
    const QString path = QFileDialog::getExistingDirectory(
        m_parent, toQString(title), QFile::decodeName(QByteArray::fromStdString(startFolder)));
    if (path.isEmpty())
        return std::nullopt;
    return QFile::encodeName(path).toStdString();
}

void MessageBoxPrompts::showError(const std::string& text) {
    // The caption is always the application title, read as Latin-1.
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle), toQString(text),
                    QMessageBox::Ok, m_parent);
    run(box, true);
}

}  // namespace mirvaly
