/*
 * Runs one service exchange on a connection record. operator() refuses a second exchange.
 * exchange() resets the record, builds the request and picks the target. converseWhilePumping
 * hands the socket work to the transport on a worker thread while the calling thread pumps, and
 * handleResponse turns the received bytes into Reply, Fault and prompts. The cancel flag is shared
 * by the worker, cancel() and Operation. It is cleared when an exchange ends and when an Operation
 * starts or ends.
 */
#include "service/exchange.h"

#include <ctime>
#include <future>

#include "service/exchange_protocol.h"

namespace mirvaly {
namespace {

// Default clock for the request's time value; timeValue turns a negative reading into 0.
int64_t systemSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

// Clears the running marks, and a cancel meant for this exchange, however
// the exchange ends.
class RunningMark {
public:
    RunningMark(TConnectHTTP& connection, std::atomic<bool>& running, std::atomic<bool>& cancel)
        : m_connection(connection), m_running(running), m_cancel(cancel) {
        m_connection.ExchangeRunning = true;
    }
    // Runs on every way out of operator(), including the exception rethrown from the pump, so
    // neither the record nor the Exchange stays marked busy. Clearing m_cancel here keeps a cancel
    // aimed at this exchange from ending the next one.
    ~RunningMark() {
        m_cancel = false;
        m_connection.ExchangeRunning = false;
        m_running = false;
    }

private:
    TConnectHTTP& m_connection;
    std::atomic<bool>& m_running;
    std::atomic<bool>& m_cancel;
};

// Only called when the outcome is not Received; every outcome other than the two named ones counts
// as Unreachable.
ExchangeFault faultOf(TransportResult::Outcome outcome) {
    switch (outcome) {
        case TransportResult::Outcome::Cancelled:
            return ExchangeFault::Cancelled;
        case TransportResult::Outcome::DeadlinePassed:
            return ExchangeFault::DeadlinePassed;
        default:
            return ExchangeFault::Unreachable;
    }
}

// What is wrong with a response that arrived whole as far as the socket goes.
ExchangeFault defectOf(std::string_view response, const TransportResult& result,
                       const protocol::ResponseMeaning& meaning) {
    // Overflow is checked first, so a truncated response is TooLong whatever its markers look
    // like.
    if (result.overflowed)
        return ExchangeFault::TooLong;
    // A new-version notice keeps the whole response as its reply, so only framed responses are
    // judged by their markers.
    if (meaning.kind != protocol::ResponseMeaning::Kind::Framed)
        return ExchangeFault::None;
    switch (protocol::replyFraming(response)) {
        case protocol::ReplyFraming::Framed:
            return ExchangeFault::None;
        case protocol::ReplyFraming::Unclosed:
            return ExchangeFault::CutShort;
        case protocol::ReplyFraming::Absent:
            break;
    }
    // With no markers at all, a response the transport saw break off is CutShort rather than
    // Unframed.
    if (result.brokenOff)
        return ExchangeFault::CutShort;
    // A message without a script is the service speaking; it has been shown.
    return meaning.message.empty() ? ExchangeFault::Unframed : ExchangeFault::None;
}

}  // namespace

// The count lets cancel() see an open operation while no exchange runs.
Exchange::Operation::Operation(Exchange& exchange) : m_exchange(exchange) {
    ++m_exchange.m_operations;
    m_exchange.m_cancel = false;
}

Exchange::Operation::~Operation() {
    --m_exchange.m_operations;
    m_exchange.m_cancel = false;
}

void Exchange::cancel() {
    // With nothing running and no operation open the cancel is ignored, so it cannot end a later,
    // unrelated exchange.
    if (m_running.load() || m_operations.load() > 0)
        m_cancel = true;
}

Exchange::Exchange(Transport& transport, UserPrompts& prompts, Pump pump)
    : m_transport(transport), m_prompts(prompts), m_pump(std::move(pump)), m_clock(systemSeconds) {}

int Exchange::operator()(TConnectHTTP& connection) {
    // Returns before RunningMark exists, so the refused call leaves the running exchange's socket,
    // reply and fault untouched.
    if (connection.ExchangeRunning)
        return -1;
    // The atomic test-and-set also refuses a second call on this Exchange with another record,
    // from any thread.
    if (m_running.exchange(true))
        return -1;
    RunningMark mark(connection, m_running, m_cancel);
    return exchange(connection);
}

TransportResult Exchange::converseWhilePumping(TConnectHTTP& c, const std::string& host,
                                               uint16_t port) {
    // The worker writes its socket here, and the calling thread copies it into the record on each
    // pump round and after the worker ends.
    std::atomic<int> socket{TConnectHTTP::kNoSocket};
    auto work = std::async(std::launch::async, [&] {
        return m_transport.converse(host, port, c.RequestText, c.RecvBuffer.get(),
                                    TConnectHTTP::kRecvBufferSize, socket, m_cancel);
    });
    if (m_pump) {
        try {
            // Without a pump the thread simply blocks in get() below.
            while (work.wait_for(m_pumpInterval) != std::future_status::ready) {
                c.Socket = socket.load();
                m_pump();
            }
        } catch (...) {
            // The worker is cut short rather than waited for to the time-outs.
            m_cancel = true;
            // The worker's lambda captures this frame by reference, so it must finish before the
            // exception leaves the frame.
            work.wait();
            c.Socket = socket.load();
            throw;
        }
    }
    TransportResult result = work.get();
    c.Socket = socket.load();
    return result;
}

int Exchange::exchange(TConnectHTTP& c) {
    c.Reply.clear();
    c.ReceivedBytes = 0;
    c.Fault = ExchangeFault::None;
    // One clock reading feeds both the time query value and, through its last two digits, the
    // identifier key.
    const std::string time = protocol::timeValue(m_clock());
    c.RequestText = protocol::buildRequest(c, time);

    const protocol::TargetChoice choice = protocol::chooseTarget(c);
    if (choice.error == protocol::TargetError::BadProxyPort) {
        c.Fault = ExchangeFault::BadProxyPort;
        m_prompts.inform(protocol::badProxyPortText(c.ProxyPort), protocol::badProxyPortCaption(),
                         PromptIcon::Warning, true);
        return -1;
    }

    // A cancel that came before this exchange started, in its operation, is
    // this exchange's.
    if (m_cancel.load()) {
        c.Fault = ExchangeFault::Cancelled;
        return -1;
    }
    const TransportResult result = converseWhilePumping(c, choice.target.host, choice.target.port);
    // Copied before the outcome is checked, so it reflects this exchange's lookup even when the
    // exchange then fails.
    c.HostEntry = result.hostEntry;
    if (result.outcome != TransportResult::Outcome::Received) {
        c.Fault = faultOf(result.outcome);
        return -1;
    }
    c.ReceivedBytes = static_cast<int32_t>(result.received);
    // A server that closes without a byte has not answered.
    if (result.received == 0) {
        c.Fault = ExchangeFault::Unreachable;
        return -1;
    }
    return handleResponse(c, result);
}

int Exchange::handleResponse(TConnectHTTP& c, const TransportResult& result) {
    // The view covers only the received bytes, never older bytes left in the reused buffer.
    const std::string_view response(c.RecvBuffer.get(), result.received);
    protocol::ResponseMeaning meaning = protocol::interpretResponse(response);
    // Refusal is tested first: its raw response becomes Reply, and no framing defect replaces
    // ProxyRefused.
    if (meaning.kind == protocol::ResponseMeaning::Kind::ProxyRefusal) {
        c.Fault = ExchangeFault::ProxyRefused;
        c.Reply = std::move(meaning.reply);
        m_prompts.inform(protocol::proxyRefusalText(), protocol::proxyRefusalCaption(),
                         PromptIcon::Warning, true);
        return -1;
    }
    c.Fault = defectOf(response, result, meaning);
    // The message is shown for framed replies and new-version notices alike.
    if (!meaning.message.empty()) {
        m_prompts.inform(meaning.message, protocol::messageCaption(), PromptIcon::None, true);
    }
    if (meaning.kind == protocol::ResponseMeaning::Kind::NewVersion)
        c.RequestName = "newversion";
    c.Reply = std::move(meaning.reply);
    return 1;
}

}  // namespace mirvaly
