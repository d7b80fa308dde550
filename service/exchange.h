#pragma once

// The service exchange: one request to the service and its response, with
// everything in the connection record (connect_http.h).
//
//   PosixTransport transport;
//   Exchange exchange(transport, prompts, [] { QCoreApplication::processEvents(); });
//   connection.RequestName = "login";
//   connection.DKey = keys;
//   if (exchange(connection) == -1) { ... tell the user the host is unreachable ... }
//
// Contract:
// - Returns -1 when the exchange failed, 1 when a response arrived and was
//   handled. Failures: a second exchange while one runs on the same record or
//   the same Exchange (nothing is touched, the socket least of all); a proxy
//   port of 2 or more characters that is not a port number (the user is told);
//   a target that neither resolves nor reads as a dotted address; a name
//   lookup or a connect that outlasts the connect time-out; a failed connect;
//   a short send; no data within the receive time-out; the transport's
//   deadline over the whole exchange; an empty response; a proxy that asks for
//   credentials (" 407 "); cancel().
// - At its start it clears Reply, ReceivedBytes and Fault and rebuilds
//   RequestText. After a result of 1, Reply is the reply script; after a
//   new-version notice RequestName reads "newversion" and Reply is the whole
//   raw response. After the proxy refusal Reply is the raw response; after
//   other failures, empty.
// - Fault says what the exchange ran into (connect_http.h): why it failed,
//   or, with a result of 1, that the response broke off before its closing
//   boundary, was longer than the buffer, or carried neither a reply boundary
//   nor a message block. Reply is then what the framing rule gives, and the
//   caller should not take it for the service's answer.
// - The socket work runs on a worker thread. The calling thread waits and,
//   about every 20 ms, calls `pump` so that the window keeps repainting; every
//   prompt (the message block, the proxy refusal, a bad proxy port) is shown on
//   the calling thread after the socket work has ended. An exception thrown by
//   `pump` cancels the socket work and reaches the caller; the exchange is
//   then over and another may start.
// - The transport, the prompts and the record must outlive the call.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "common/user_prompts.h"
#include "service/connect_http.h"
#include "service/transport.h"

namespace mirvaly {

class Exchange {
public:
    using Pump = std::function<void()>;
    using SecondsClock = std::function<int64_t()>;  // seconds since 1970

    Exchange(Transport& transport, UserPrompts& prompts, Pump pump = {});

    int operator()(TConnectHTTP& connection);
    int run(TConnectHTTP& connection) { return (*this)(connection); }

    // Tests fix the time value with this; the default reads the system clock.
    void setClock(SecondsClock clock) { m_clock = std::move(clock); }
    // How often the calling thread pumps while it waits.
    void setPumpInterval(std::chrono::milliseconds interval) { m_pumpInterval = interval; }

    // A cancel belongs to the operation it was issued in (a refresh, a
    // re-fetch, a restore of the rules): the caller opens one of these around
    // each operation's exchanges. A cancel issued between two exchanges of an
    // operation ends the next one before it connects; the end of the
    // operation (and the start of the next) drops a cancel still pending.
    class Operation {
    public:
        explicit Operation(Exchange& exchange);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        Exchange& m_exchange;
    };

    // Ends the running exchange soon as a failure (-1, Fault Cancelled); when
    // none runs, the next one of the same Operation. Outside an Operation,
    // with no exchange running, it does nothing. Callable from any thread (the
    // pump included). The exchange that ends by it clears it.
    void cancel();
    bool running() const { return m_running.load(); }

private:
    int exchange(TConnectHTTP& connection);
    int handleResponse(TConnectHTTP& connection, const TransportResult& result);
    TransportResult converseWhilePumping(TConnectHTTP& connection, const std::string& host,
                                         uint16_t port);

    Transport& m_transport;
    UserPrompts& m_prompts;
    Pump m_pump;
    SecondsClock m_clock;
    std::chrono::milliseconds m_pumpInterval{20};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_operations{0};
};

}  // namespace mirvaly
