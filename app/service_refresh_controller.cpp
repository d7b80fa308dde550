#include "app/service_refresh_controller.h"

namespace mirvaly {

class ServiceRefreshController::Session {
public:
    explicit Session(ServiceRefreshController& c) : m_c(c), m_operation(c.m_exchange) {
        const ConnectionSettings& s = m_c.m_settings.connection;
        TConnectHTTP& r = m_c.m_connection;
        r.Host = s.host;
        r.ProgVersion = s.progVersion;
        r.ProxyHost = s.proxyHost;
        r.ProxyPort = s.proxyPort;
        r.ProxyUser = s.proxyUser;
        r.ProxyPassword = s.proxyPassword;
        r.SubscriberId = s.subscriberId;
    }
    ~Session() { m_c.m_settings.connection.host = m_c.m_connection.Host; }

private:
    ServiceRefreshController& m_c;
    Exchange::Operation m_operation;
};

ServiceRefreshController::ServiceRefreshController(AppSettings& settings, Database& database,
                                                   ProgrammeListHost& host, UserPrompts& prompts,
                                                   std::string executablePath, WindowSide window)
    : m_settings(settings),
      m_executablePath(std::move(executablePath)),
      m_exchange(m_transport, prompts, window.pump),
      m_flow(RefreshContext{
          database,
          m_connection,
          [this](TConnectHTTP& c) { return m_exchange(c); },
          prompts,
          host,
          {settings.primaryHost, settings.alternateHost},
          window.pump,
          window.shortDate,
          {},
          kDefaultCommitInterval,
          [this] { m_exchange.cancel(); },
      }) {}

// A request that comes while an operation runs is refused by the flow before
// anything is copied.
void ServiceRefreshController::refresh() {
    if (m_flow.running()) {
        m_flow.refresh();
        return;
    }
    Session session(*this);
    m_flow.refresh();
}

void ServiceRefreshController::startupPrompt() {
    if (m_flow.running()) {
        m_flow.startupPrompt(m_executablePath);
        return;
    }
    Session session(*this);
    m_flow.startupPrompt(m_executablePath);
}

void ServiceRefreshController::autoCheck() {
    refresh();
}

void ServiceRefreshController::refetchCurrent() {
    if (m_flow.running()) {
        m_flow.refetchCurrent();
        return;
    }
    Session session(*this);
    m_flow.refetchCurrent();
}

void ServiceRefreshController::resetStore() {
    m_flow.reset();
}

}  // namespace mirvaly
