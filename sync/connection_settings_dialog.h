#pragma once

// TProgInstall, the connection settings dialog: the proxy server (GroupBox1:
// address, port, user, password) and the service (its group: the subscriber
// code and the two service hosts), "Ок" and "Закрыть". It shows what
// ConnectionSettingsFlow gives when it is shown and hands it what was typed
// on "Ок"; whatever closes it, the flow then ends the program.
//
// Every control's objectName is its design name: GroupBox1, Label2..Label5,
// Edit2..Edit5, SpeedButton1 ("Ок"), SpeedButton2 ("Закрыть"); the service's
// group is GroupBox2 with Label6..Label8 and Edit6..Edit8.

#include <QDialog>

#include "sync/connection_settings_flow.h"

class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace mirvaly {

class ConnectionSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // `flow` outlives the dialog.
    explicit ConnectionSettingsDialog(ConnectionSettingsFlow& flow, QWidget* parent = nullptr);

    ConnectionFields typedFields() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* buildProxyGroup();
    QGroupBox* buildServiceGroup();
    QLineEdit* addField(QGridLayout* grid, int row, int column, int number, const char* label,
                        const char* hint);
    void confirm();  // SpeedButton1Click

    ConnectionSettingsFlow& m_flow;
    QLineEdit* m_proxyHost = nullptr;      // Edit2
    QLineEdit* m_proxyPort = nullptr;      // Edit3
    QLineEdit* m_proxyUser = nullptr;      // Edit4
    QLineEdit* m_proxyPassword = nullptr;  // Edit5
    QLineEdit* m_subscriberId = nullptr;   // Edit6
    QLineEdit* m_serviceHost1 = nullptr;   // Edit7
    QLineEdit* m_serviceHost2 = nullptr;   // Edit8
    QPushButton* m_okButton = nullptr;     // SpeedButton1
    QPushButton* m_closeButton = nullptr;  // SpeedButton2
    bool m_closed = false;
};

}  // namespace mirvaly
