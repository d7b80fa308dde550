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
          [this] { runSelfUpdate(); },
          kDefaultCommitInterval,
          [this] { m_exchange.cancel(); },
      }) {
    if (!window.launcher || !window.endApplication)
        return;
    m_updateFiles = localUpdateFiles();
    m_selfUpdate.emplace(SelfUpdateContext{
        database,
        m_connection,
        [this](TConnectHTTP& c) { return m_exchange(c); },
        prompts,
        host,
        *window.launcher,
        *m_updateFiles,
        m_executablePath,
        [this, end = window.endApplication] {
            m_ending = true;
            end();
        },
        window.pump,
    });
}

void ServiceRefreshController::runSelfUpdate() {
    if (m_selfUpdate)
        m_selfUpdate->run();
}

// A request that comes while an operation runs is refused by the flow before
// anything is copied.
void ServiceRefreshController::refresh() {
    if (m_ending)
        return;
    if (m_flow.running()) {
        m_flow.refresh();
        return;
    }
    Session session(*this);
    m_flow.refresh();
}

void ServiceRefreshController::startupPrompt() {
    if (m_ending)
        return;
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
    if (m_ending)
        return;
    if (m_flow.running()) {
        m_flow.refetchCurrent();
        return;
    }
    Session session(*this);
    m_flow.refetchCurrent();
}

int ServiceRefreshController::exchangeOutsideRefresh(TConnectHTTP& connection) {
    if (m_flow.running() || &connection != &m_connection)
        return -1;
    Session session(*this);
    return m_exchange(m_connection);
}

void ServiceRefreshController::resetStore() {
    if (m_ending)
        return;
    m_flow.reset();
}

}  // namespace mirvaly
