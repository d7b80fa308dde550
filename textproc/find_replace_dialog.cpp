/*
 * Builds the dialog's widgets in code and wires each button to choose, which records a ReplaceMode
 * and ends the modal loop. ask runs exec and returns that recorded mode. showEvent resets the mode
 * to Closed on every show, and Esc and the close box reject without calling choose, so both leave
 * Closed.
 */
#include "textproc/find_replace_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace mirvaly {
namespace {

// The Cyrillic literals are UTF-8 bytes in the source.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

FindReplaceDialog::FindReplaceDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TReplaceForm"));
    setWindowTitle(u("Найти и заменить"));
    setModal(true);

    auto* group = new QGroupBox(u("Найти и заменить"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* fields = new QVBoxLayout(group);
    auto* findLabel = new QLabel(u("Найти:"), group);
    findLabel->setObjectName(QStringLiteral("Label1"));
    m_find = new QLineEdit(group);
    m_find->setObjectName(QStringLiteral("Edit1"));
    findLabel->setBuddy(m_find);
    auto* replaceLabel = new QLabel(u("Заменить на:"), group);
    replaceLabel->setObjectName(QStringLiteral("Label2"));
    m_replacement = new QLineEdit(group);
    m_replacement->setObjectName(QStringLiteral("Edit2"));
    replaceLabel->setBuddy(m_replacement);
    // The casts give the initializer list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(findLabel), static_cast<QWidget*>(m_find),
                       static_cast<QWidget*>(replaceLabel), static_cast<QWidget*>(m_replacement)})
        fields->addWidget(w);

    const auto button = [this](const char* name, const char* text, QStyle::StandardPixmap icon) {
        // Not every style draws every picture; the tick stands in.
        QIcon picture = style()->standardIcon(icon);
        if (picture.isNull())
            picture = style()->standardIcon(QStyle::SP_DialogApplyButton);
        auto* b = new QPushButton(picture, u(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Only replaceOne stays a default button, so Enter in either field means Confirm.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* replaceOne = button("BitBtn1", "Заменить", QStyle::SP_DialogOkButton);
    QPushButton* replaceAll = button("BitBtn3", "Заменить все", QStyle::SP_DialogYesToAllButton);
    QPushButton* close = button("BitBtn2", "Закрыть", QStyle::SP_DialogCloseButton);
    replaceOne->setDefault(true);
    // With `this` as the context object, the lambdas are disconnected when the dialog is
    // destroyed.
    connect(replaceOne, &QPushButton::clicked, this, [this] { choose(ReplaceMode::Confirm); });
    connect(replaceAll, &QPushButton::clicked, this, [this] { choose(ReplaceMode::All); });
    connect(close, &QPushButton::clicked, this, [this] { choose(ReplaceMode::Closed); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(replaceOne);
    buttons->addWidget(replaceAll);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // The dialog's size follows the layout and cannot be changed by dragging; the minimum width of
    // the find field widens it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_find->setMinimumWidth(320);
}

ReplaceMode FindReplaceDialog::ask() {
    // exec's own result is ignored; m_mode carries the choice.
    exec();
    return m_mode;
}

QString FindReplaceDialog::findText() const {
    return m_find->text();
}

QString FindReplaceDialog::replaceText() const {
    return m_replacement->text();
}

void FindReplaceDialog::setTexts(const QString& find, const QString& replacement) {
    m_find->setText(find);
    m_replacement->setText(replacement);
}

void FindReplaceDialog::showEvent(QShowEvent* event) {
    // Without this reset, Esc after an earlier "Заменить" would return Confirm again.
    m_mode = ReplaceMode::Closed;
    m_find->setFocus();
    // The find text kept from the last use is selected, so typing replaces it.
    m_find->selectAll();
    QDialog::showEvent(event);
}

// Each button closes the dialog: OK, All and Cancel results.
void FindReplaceDialog::choose(ReplaceMode mode) {
    // The mode is stored before accept or reject ends exec, so ask reads the new value.
    m_mode = mode;
    if (mode == ReplaceMode::Closed)
        reject();
    else
        accept();
}

}  // namespace mirvaly
