#pragma once

// The connection record: every input and output of one request to the service.
// The main window creates one at start and keeps it for the whole run; the
// exchange (exchange.h) reads the request fields and fills the reply fields.
//
// All text fields are Windows-1251 bytes and start empty. The receive buffer
// is allocated once by the constructor, owned by the record and reused by
// every exchange.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "service/host_lookup.h"

namespace mirvaly {

// What the last exchange ran into, beside its result.
enum class ExchangeFault {
    None,
    // With the result -1:
    Unreachable,     // no answer: lookup, connect, send, a time-out, an empty response
    DeadlinePassed,  // the exchange as a whole took longer than its deadline
    Cancelled,       // ended by Exchange::cancel()
    ProxyRefused,    // the proxy asks for credentials; the user was told
    BadProxyPort,    // the proxy port is no port number; the user was told
    // With the result 1; the reply is not to be trusted:
    CutShort,  // the reply's closing boundary never came: the response broke off
    TooLong,   // the response was longer than the receive buffer; the rest was dropped
    Unframed,  // no reply boundary and no message block: not the service's answer
};

struct TConnectHTTP {
    static constexpr size_t kRecvBufferSize = 2048000;
    static constexpr int kNoSocket = -1;

    TConnectHTTP();
    TConnectHTTP(const TConnectHTTP&) = delete;
    TConnectHTTP& operator=(const TConnectHTTP&) = delete;

    // Service host, "name" or "name:port"; URL host, "Host:" and "Referer:".
    std::string Host;
    // The URL path is "/" + RequestName + ".php"; the exchange sets it to
    // "newversion" when the service announces a new version.
    std::string RequestName;
    std::string ProgVersion;  // query parameter `prog`
    std::string ProxyHost;    // used when it has 2 or more characters
    std::string ProxyPort;    // used when it has 2 or more characters
    std::string ProxyPassword;
    std::string ProxyUser;    // when not empty, a Proxy-Authorization line is sent
    std::string RequestText;  // the complete request of the last exchange
    std::string SubscriberId;
    std::string DKey;                    // value of the form field "dkey"
    std::unique_ptr<char[]> RecvBuffer;  // kRecvBufferSize bytes
    std::string Reply;                   // after an exchange: the reply script (any bytes)
    int32_t ReceivedBytes = 0;           // bytes received by the last exchange
    // The socket of the exchange while it runs; the exchange closes it before
    // returning, and then this reads kNoSocket again.
    int Socket = kNoSocket;
    // The last successful host-name lookup (a dotted address resolves too);
    // null when the last target could not be resolved.
    std::shared_ptr<const HostLookup> HostEntry;

    // What the last exchange ran into (None: a whole answer, or a refusal by
    // a second exchange, which touches nothing).
    ExchangeFault Fault = ExchangeFault::None;

    // True while an exchange runs on this record; a second exchange asked for
    // meanwhile (from a timer or a click dispatched by the pump) is refused.
    bool ExchangeRunning = false;
};

}  // namespace mirvaly
