#pragma once

// The Transport over POSIX sockets: IPv4 TCP; a name lookup and a connect
// that each give up after the connect time-out; reads that give up when no
// data arrived for the receive time-out. A cancel ends any of these waits
// soon. The socket is closed before converse() returns.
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

    // Looks a host name up: its IPv4 addresses, or null when it has none. It
    // runs on a thread of its own and may take as long as it likes.
    using Resolver = std::function<std::shared_ptr<const HostLookup>(const std::string& host)>;

    PosixTransport();

    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    void setReceiveTimeout(std::chrono::milliseconds timeout) { m_receiveTimeout = timeout; }
    std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }
    std::chrono::milliseconds receiveTimeout() const { return m_receiveTimeout; }
    // The system's resolver (getaddrinfo) unless replaced; dotted addresses
    // are read without it.
    void setResolver(Resolver resolver) { m_resolver = std::move(resolver); }

    TransportResult converse(const std::string& host, uint16_t port, std::string_view request,
                             char* buffer, size_t capacity, std::atomic<int>& socketOut,
                             const std::atomic<bool>& cancel) override;

private:
    TransportResult::Outcome lookUp(const std::string& host, TransportResult& result,
                                    const std::atomic<bool>& cancel);
    TransportResult::Outcome connectSocket(int fd, const HostLookup& target, uint16_t port,
                                           const std::atomic<bool>& cancel);
    TransportResult::Outcome sendRequest(int fd, std::string_view request);
    TransportResult::Outcome receiveResponse(int fd, char* buffer, size_t capacity,
                                             size_t& received, const std::atomic<bool>& cancel);

    std::chrono::milliseconds m_connectTimeout = kDefaultConnectTimeout;
    std::chrono::milliseconds m_receiveTimeout = kDefaultReceiveTimeout;
    Resolver m_resolver;
};

}  // namespace mirvaly
