#pragma once

// TReplaceForm, the find and replace dialog: a find text (Edit1, the
// pattern) and a replacement (Edit2), and three buttons that close it with
// the replace mode: "Заменить" (BitBtn1) asks per changed cell, "Заменить
// все" (BitBtn3) replaces everywhere, "Закрыть" (BitBtn2) does nothing. Esc
// and the window's close box close it without a choice as well.
//
// One dialog serves every use: its texts are not cleared when it is shown
// again, so the previous find and replacement are offered. The dialog only
// collects input; the viewer runs the replacement (find_replace.h). Texts are
// Unicode here; the caller converts them.

#include <QDialog>
#include <QString>

#include "textproc/find_replace.h"

class QLineEdit;
class QPushButton;

namespace mirvaly {

class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindReplaceDialog(QWidget* parent = nullptr);

    // Shows the dialog modally (FormShow sets the mode to Closed) and returns
    // the mode the person chose.
    ReplaceMode ask();
    ReplaceMode replaceMode() const { return m_mode; }

    QString findText() const;     // Edit1
    QString replaceText() const;  // Edit2
    void setTexts(const QString& find, const QString& replacement);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose(ReplaceMode mode);

    QLineEdit* m_find = nullptr;
    QLineEdit* m_replacement = nullptr;
    ReplaceMode m_mode = ReplaceMode::Closed;
};

}  // namespace mirvaly
