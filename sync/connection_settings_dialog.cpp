/*
 * Builds the modal connection settings window from two group boxes of labelled line edits and two
 * buttons, and leaves all storing to the flow. Each time the window is shown, the edits are filled
 * from flow.shown(). "Ок" passes typedFields() to flow.confirm() and then accepts. Every close,
 * whichever way it comes, passes through done(), which calls flow.closed() once. Literal texts
 * pass through cp and then toQString, so they reach Qt by the same route as the flow's
 * Windows-1251 values.
 */
#include "sync/connection_settings_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/codec.h"
#include "common/qt_text.h"

namespace mirvaly {
namespace {

// `utf8` must be a UTF-8 literal, because cp converts it before toQString reads the result.
QString text(const char* utf8) {
    return toQString(cp(utf8));
}

// For example, ("Edit", 6) gives "Edit6"; the addField calls use the numbers 2 to 8.
QString designName(const char* kind, int number) {
    return QString::fromLatin1(kind) + QString::number(number);
}

}  // namespace

ConnectionSettingsDialog::ConnectionSettingsDialog(ConnectionSettingsFlow& flow, QWidget* parent)
    : QDialog(parent), m_flow(flow) {
    setObjectName(QStringLiteral("TProgInstall"));
    setWindowTitle(text("Параметры подключения"));
    setModal(true);

    m_okButton = new QPushButton(text("Ок"), this);
    m_okButton->setObjectName(QStringLiteral("SpeedButton1"));
    // Enter presses "Ок" and so runs confirm.
    m_okButton->setDefault(true);
    m_closeButton = new QPushButton(text("Закрыть"), this);
    m_closeButton->setObjectName(QStringLiteral("SpeedButton2"));
    connect(m_okButton, &QPushButton::clicked, this, &ConnectionSettingsDialog::confirm);
    // reject() ends in done(), so closing without saving also ends the program.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_closeButton);
    auto* layout = new QVBoxLayout(this);
    // The proxy group sits above the service group, with the buttons right-aligned below both.
    layout->addWidget(buildProxyGroup());
    layout->addWidget(buildServiceGroup());
    layout->addLayout(buttons);
    // A fixed border: the dialog takes the size its contents ask for.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Address (wide) and port in the first row, user and password in the second.
QGroupBox* ConnectionSettingsDialog::buildProxyGroup() {
    auto* group = new QGroupBox(
        text("Введите только если в вашей организации используется прокси-сервер"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    // The proxy grid has four columns: the host label and edit in columns 0 and 1 of row 0, the
    // port in columns 2 and 3; the user and password follow in row 1 at the same columns.
    m_proxyHost =
        addField(grid, 0, 0, 2,
                 "Адрес прокси:", "Адрес прокси-сервера, например: 192.168.0.1 или proxy.firma.ru");
    m_proxyPort = addField(grid, 0, 2, 3, "Порт:", "Например: 8080");
    m_proxyUser = addField(grid, 1, 0, 4, "Пользователь:", nullptr);
    m_proxyPassword = addField(grid, 1, 2, 5, "Пароль:", nullptr);
    m_proxyPassword->setEchoMode(QLineEdit::Password);
    m_proxyPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*'
    // About 32 average characters wide at least; the port edit is at most about 10.
    m_proxyHost->setMinimumWidth(m_proxyHost->fontMetrics().averageCharWidth() * 32);
    m_proxyPort->setMaximumWidth(m_proxyPort->fontMetrics().averageCharWidth() * 10);
    // Extra width goes to column 1, the host and user edits.
    grid->setColumnStretch(1, 1);
    return group;
}

QGroupBox* ConnectionSettingsDialog::buildServiceGroup() {
    auto* group = new QGroupBox(text("Сервер"), this);
    group->setObjectName(QStringLiteral("GroupBox2"));
    auto* grid = new QGridLayout(group);
    // The service group has one field per row, in columns 0 and 1.
    m_subscriberId =
        addField(grid, 0, 0, 6, "Код подписчика:", "Код подписчика, выданный службой программы");
    m_serviceHost1 = addField(grid, 1, 0, 7, "Основной сервер:",
                              "Имя сервера службы, например: tv.firma.ru или tv.firma.ru:8080");
    m_serviceHost2 = addField(grid, 2, 0, 8, "Запасной сервер:",
                              "Второй сервер службы, к которому программа обращается попеременно "
                              "с основным");
    grid->setColumnStretch(1, 1);
    return group;
}

// One label and its edit, LabelN and EditN, in `row` from `column` on.
QLineEdit* ConnectionSettingsDialog::addField(QGridLayout* grid, int row, int column, int number,
                                              const char* label, const char* hint) {
    // Both widgets are created as children of the dialog; adding them to the grid reparents them
    // to the group box, so Qt deletes them with it.
    auto* edit = new QLineEdit(this);
    edit->setObjectName(designName("Edit", number));
    // A null hint leaves the edit without a tool tip.
    if (hint)
        edit->setToolTip(text(hint));
    auto* caption = new QLabel(text(label), this);
    caption->setObjectName(designName("Label", number));
    caption->setBuddy(edit);
    grid->addWidget(caption, row, column);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

ConnectionFields ConnectionSettingsDialog::typedFields() const {
    // The braces must follow the member order of ConnectionFields; swapping two entries would
    // silently store a value under another configuration key.
    return {fromQString(m_proxyHost->text()),    fromQString(m_proxyPort->text()),
            fromQString(m_proxyUser->text()),    fromQString(m_proxyPassword->text()),
            fromQString(m_subscriberId->text()), fromQString(m_serviceHost1->text()),
            fromQString(m_serviceHost2->text())};
}

void ConnectionSettingsDialog::showEvent(QShowEvent* event) {
    // Refilled on every show, so text typed during an earlier showing and not confirmed is
    // replaced.
    const ConnectionFields shown = m_flow.shown();
    m_proxyHost->setText(toQString(shown.proxyHost));
    m_proxyPort->setText(toQString(shown.proxyPort));
    m_proxyUser->setText(toQString(shown.proxyUser));
    m_proxyPassword->setText(toQString(shown.proxyPassword));
    m_subscriberId->setText(toQString(shown.subscriberId));
    m_serviceHost1->setText(toQString(shown.serviceHost1));
    m_serviceHost2->setText(toQString(shown.serviceHost2));
    m_proxyHost->setFocus();
    QDialog::showEvent(event);
}

void ConnectionSettingsDialog::confirm() {
    // Storing happens before accept(), because accept() reaches done() and flow.closed() ends the
    // application.
    m_flow.confirm(typedFields());
    accept();
}

// Every way of closing (the buttons, Escape, the window's close box) ends
// here, once.
void ConnectionSettingsDialog::done(int result) {
    QDialog::done(result);
    // QDialog::done may be called more than once; the flag keeps the application from being asked
    // to end twice.
    if (m_closed)
        return;
    m_closed = true;
    m_flow.closed();
}

}  // namespace mirvaly
