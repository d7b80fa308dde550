#include "app/service_refresh_controller.h"

#include "common/codec.h"

namespace mirvaly {
namespace {

const char* const kResetQuestion =
    "Удалить все программы из базы? Их можно будет загрузить снова, но отметки и часовые пояса "
    "будут потеряны.";
const char* const kResetCaption = "Удаление всех программ.";
const char* const kResetDone = "Все программы удалены из базы.";
const char* const kCancelled = "Обновление прервано.";

}  // namespace

// One operation: the settings copied in before it and the host back after it,
// its own Exchange::Operation, the busy figure hidden however it ends.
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
    ~Session() {
        m_c.m_settings.connection.host = m_c.m_connection.Host;
        if (m_c.m_busyShown) {
            m_c.m_busyShown = false;
            m_c.statusLog().setBusy(false);
        }
    }

private:
    ServiceRefreshController& m_c;
    Exchange::Operation m_operation;
};

ServiceRefreshController::ServiceRefreshController(AppSettings& settings, Database& database,
                                                   ProgrammeListHost& host, UserPrompts& prompts,
                                                   std::string executablePath, WindowSide window)
    : m_settings(settings),
      m_host(host),
      m_prompts(prompts),
      m_executablePath(std::move(executablePath)),
      m_exchange(m_transport, prompts, window.pump),
      m_flow(RefreshContext{
          database,
          m_connection,
          [this](TConnectHTTP& c) { return exchange(c); },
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
        [this](TConnectHTTP& c) { return exchange(c); },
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

// The busy figure shows from the operation's first exchange on; an exchange
// that brought nothing, other than by a cancel, leaves its line in the log.
int ServiceRefreshController::exchange(TConnectHTTP& c) {
    if (!m_busyShown) {
        m_busyShown = true;
        statusLog().setBusy(true);
    }
    const std::string requestName = c.RequestName;
    const int result = m_exchange(c);
    if (result == -1 && c.Fault != ExchangeFault::Cancelled)
        statusLog().addLine(cp("Нет ответа от сервера [") + c.Host + cp("] на запрос ") +
                            requestName + ".");
    return result;
}

void ServiceRefreshController::reportCancelled(RefreshFlow::Outcome outcome) {
    if (outcome == RefreshFlow::Outcome::Cancelled)
        statusLog().addLine(cp(kCancelled));
}

// One operation of the flow in its session. A request that comes while an
// operation runs goes to the flow as it is, which refuses it before anything
// is copied.
template <typename Step>
void ServiceRefreshController::operate(Step step) {
    if (m_ending)
        return;
    if (m_flow.running()) {
        step();
        return;
    }
    Session session(*this);
    reportCancelled(step());
}

void ServiceRefreshController::refresh() {
    operate([this] { return m_flow.refresh(); });
}

void ServiceRefreshController::startupPrompt() {
    operate([this] { return m_flow.startupPrompt(m_executablePath); });
}

void ServiceRefreshController::autoCheck() {
    refresh();
}

void ServiceRefreshController::refetchCurrent() {
    operate([this] { return m_flow.refetchCurrent(); });
}

int ServiceRefreshController::exchangeOutsideRefresh(TConnectHTTP& connection) {
    if (m_flow.running() || &connection != &m_connection)
        return -1;
    Session session(*this);
    return exchange(m_connection);
}

// One click would otherwise drop every programme with the marks and time
// zones the person set.
void ServiceRefreshController::resetStore() {
    if (m_ending)
        return;
    if (m_flow.running()) {
        m_flow.reset();  // refused, with its line
        return;
    }
    if (!m_prompts.askYesNoDefaultNo(cp(kResetQuestion), cp(kResetCaption)))
        return;
    if (m_flow.reset() == RefreshFlow::Outcome::Completed)
        statusLog().addLine(cp(kResetDone));
}

// The entry point for everything that stops a running operation (a
// termination signal, closing the window, "Прервать", Esc).
void ServiceRefreshController::cancel() {
    if (m_ending)
        return;
    m_flow.cancel();
}

}  // namespace mirvaly
