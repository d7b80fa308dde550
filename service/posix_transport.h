#pragma once

// The Transport over POSIX sockets: IPv4 TCP; a name lookup and a connect
// that each give up after the connect time-out; a send and reads that give up
// when the socket took or gave nothing for the receive time-out; and a
// deadline over the whole conversation (lookup, connect, send and receive),
// so that a peer that trickles a byte now and then cannot hold it for ever.
// A cancel ends any of these waits soon. The socket is closed before
// converse() returns.
//
// The request goes out whole or the conversation fails (SendIncomplete); the
// wait for the socket to take it is cut into slices like every other wait.
// When the buffer fills, bytes that follow within a short grace mark the
// response as overflowed; the reading does not wait for the peer to close.
//
// The name lookup runs on a thread of its own, because the system's resolver
// can neither be given a time-out nor be interrupted: converse() stops
// waiting for it when the time is up or a cancel arrives, and the lookup
// finishes (and is forgotten) in the background.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "service/transport.h"

namespace mirvaly {

class PosixTransport : public Transport {
public:
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{20000};
    static constexpr std::chrono::milliseconds kDefaultReceiveTimeout{60000};
    static constexpr std::chrono::milliseconds kDefaultDeadline{120000};

    // Looks a host name up: its IPv4 addresses, or null when it has none. It
    // runs on a thread of its own and may take as long as it likes.
    using Resolver = std::function<std::shared_ptr<const HostLookup>(const std::string& host)>;

    PosixTransport();

    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    void setReceiveTimeout(std::chrono::milliseconds timeout) { m_receiveTimeout = timeout; }
    // The longest a whole conversation may take, whatever its parts do.
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }
    std::chrono::milliseconds receiveTimeout() const { return m_receiveTimeout; }
    std::chrono::milliseconds deadline() const { return m_deadline; }
    // The system's resolver (getaddrinfo) unless replaced; dotted addresses
    // are read without it.
    void setResolver(Resolver resolver) { m_resolver = std::move(resolver); }

    TransportResult converse(const std::string& host, uint16_t port, std::string_view request,
                             char* buffer, size_t capacity, std::atomic<int>& socketOut,
                             const std::atomic<bool>& cancel) override;

private:
    // One conversation's clock: the deadline and the cancel every wait heeds.
    struct Limits;

    TransportResult::Outcome lookUp(const std::string& host, TransportResult& result,
                                    const Limits& limits);
    TransportResult::Outcome connectSocket(int fd, const HostLookup& target, uint16_t port,
                                           const Limits& limits);
    TransportResult::Outcome sendRequest(int fd, std::string_view request, const Limits& limits);
    TransportResult::Outcome receiveResponse(int fd, char* buffer, size_t capacity,
                                             TransportResult& result, const Limits& limits);

    std::chrono::milliseconds m_connectTimeout = kDefaultConnectTimeout;
    std::chrono::milliseconds m_receiveTimeout = kDefaultReceiveTimeout;
    std::chrono::milliseconds m_deadline = kDefaultDeadline;
    Resolver m_resolver;
};

}  // namespace mirvaly
