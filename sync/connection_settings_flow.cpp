/*
 * Moves values between the application's settings and the dialog's seven fields. shown() reads
 * them from AppSettings. confirm() writes them to the ConfigStore under fixed keys, flushes, and
 * updates only the proxy host and port in memory before showing the closing message. closed()
 * calls the endApplication callback. All collaborators are reached through references held in the
 * context.
 */
#include "sync/connection_settings_flow.h"

#include "common/codec.h"

namespace mirvaly {

ConnectionSettingsFlow::ConnectionSettingsFlow(ConnectionSettingsContext context)
    : m_ctx(std::move(context)) {}

ConnectionFields ConnectionSettingsFlow::shown() const {
    const AppSettings& s = m_ctx.settings;
    const ConnectionSettings& c = s.connection;
    return {c.proxyHost,    c.proxyPort,   c.proxyUser,    c.proxyPassword,
            c.subscriberId, s.primaryHost, s.alternateHost};
}

void ConnectionSettingsFlow::confirm(const ConnectionFields& typed) {
    ConnectionSettings& c = m_ctx.settings.connection;
    // Only the proxy host and port change in memory; the subscriber and hosts take effect from the
    // configuration at the next start.
    c.proxyHost = typed.proxyHost;
    c.proxyPort = typed.proxyPort;
    ConfigStore& config = m_ctx.config;
    config.writeString("ProksyHost", typed.proxyHost);
    config.writeString("ProksyPort", typed.proxyPort);
    config.writeString("ProksyUser", typed.proxyUser);
    config.writeString("ProksyPassword", typed.proxyPassword);
    config.writeString("SubscriberId", typed.subscriberId);
    config.writeString("ServiceHost1", typed.serviceHost1);
    config.writeString("ServiceHost2", typed.serviceHost2);
    // Flushed before the message, so the values are durable before the program ends.
    config.flush();
    m_ctx.prompts.inform(cp("Сейчас программа будет закрыта, откройте ее снова.\nЕсли данные "
                            "введенные Вами были коректны тогда программа подключится к серверу."),
                         cp("Параметры подключения"), PromptIcon::None, true);
}

void ConnectionSettingsFlow::closed() {
    // Called whether or not confirm() ran.
    m_ctx.endApplication();
}

}  // namespace mirvaly
