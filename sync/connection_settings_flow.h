#pragma once

// The connection settings dialog's behaviour (TProgInstall), without the
// window: what its fields show, what "Ок" stores and says, and that closing
// it in any way ends the program, so that the values take effect at the
// next start.
//
//   ConnectionSettingsFlow settings({appSettings, config, prompts, endApplication});
//   ConnectionFields shown = settings.shown();    // FormShow
//   settings.confirm(typed);                      // "Ок", before the dialog closes
//   settings.closed();                            // any close: the program ends
//
// Contract:
// - confirm() writes every field as typed (nothing trimmed or checked, the
//   password in plain text) to the configuration values "ProksyHost",
//   "ProksyPort", "ProksyUser", "ProksyPassword", "SubscriberId",
//   "ServiceHost1" and "ServiceHost2", makes them durable, puts the proxy
//   address and port into the settings the next exchange would use, and
//   shows the closing message.
// - closed() asks the application to end, whether anything was stored or not.
// - Texts are Windows-1251; the collaborators must outlive the object.

#include <functional>
#include <string>

#include "common/app_settings.h"
#include "common/config_store.h"
#include "common/user_prompts.h"

namespace mirvaly {

// What the dialog's fields hold.
struct ConnectionFields {
    std::string proxyHost;      // Edit2
    std::string proxyPort;      // Edit3
    std::string proxyUser;      // Edit4
    std::string proxyPassword;  // Edit5
    std::string subscriberId;   // Edit6
    std::string serviceHost1;   // Edit7
    std::string serviceHost2;   // Edit8

    bool operator==(const ConnectionFields&) const = default;
};

struct ConnectionSettingsContext {
    AppSettings& settings;
    ConfigStore& config;
    UserPrompts& prompts;
    // Asks the application to end once the dialog has closed.
    std::function<void()> endApplication;
};

class ConnectionSettingsFlow {
public:
    explicit ConnectionSettingsFlow(ConnectionSettingsContext context);

    // The values in use: the proxy fields and the subscriber of the
    // connection, and the two service hosts.
    ConnectionFields shown() const;
    void confirm(const ConnectionFields& typed);
    void closed();

private:
    ConnectionSettingsContext m_ctx;
};

}  // namespace mirvaly
