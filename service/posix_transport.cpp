#include "service/posix_transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace mirvaly {
namespace {

using Clock = std::chrono::steady_clock;
using Outcome = TransportResult::Outcome;

// Waits are cut into slices so that a cancel is noticed quickly.
constexpr std::chrono::milliseconds kSlice{50};

std::shared_ptr<const HostLookup> systemLookUp(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return nullptr;
    auto lookup = std::make_shared<HostLookup>();
    lookup->name = host;
    for (addrinfo* a = found; a; a = a->ai_next)
        lookup->addresses.push_back(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    if (lookup->addresses.empty())
        return nullptr;
    return lookup;
}

// A dotted IPv4 address read as it is, without a resolver.
std::shared_ptr<const HostLookup> dottedAddress(const std::string& host) {
    in_addr address{};
    if (inet_aton(host.c_str(), &address) == 0)
        return nullptr;
    return std::make_shared<HostLookup>(HostLookup{host, {address.s_addr}});
}

// What a lookup thread hands back; shared, so that the thread may outlive
// the wait for it.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::shared_ptr<const HostLookup> result;
};

// Polls one socket for `events` until it is ready, the time is up or a cancel
// arrives. Returns 1 ready, 0 timed out, -1 cancelled or failed.
int waitFor(int fd, short events, Clock::time_point deadline, const std::atomic<bool>& cancel) {
    for (;;) {
        if (cancel.load())
            return -1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return 0;
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, static_cast<int>(std::min<long long>(left, kSlice.count())));
        if (n > 0)
            return 1;
        if (n < 0 && errno != EINTR)
            return -1;
    }
}

bool setBlocking(int fd, bool blocking) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    return fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

class SocketGuard {
public:
    SocketGuard(int fd, std::atomic<int>& out) : m_fd(fd), m_out(out) { m_out = fd; }
    ~SocketGuard() {
        if (m_fd >= 0)
            close(m_fd);
        m_out = TConnectHTTP::kNoSocket;
    }

private:
    int m_fd;
    std::atomic<int>& m_out;
};

}  // namespace

PosixTransport::PosixTransport() : m_resolver(systemLookUp) {}

TransportResult PosixTransport::converse(const std::string& host, uint16_t port,
                                         std::string_view request, char* buffer, size_t capacity,
                                         std::atomic<int>& socketOut,
                                         const std::atomic<bool>& cancel) {
    TransportResult result;
    result.outcome = lookUp(host, result, cancel);
    if (result.outcome != Outcome::Received)
        return result;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.outcome = Outcome::SocketLayerFailed;
        return result;
    }
    SocketGuard guard(fd, socketOut);
    result.outcome = connectSocket(fd, *result.hostEntry, port, cancel);
    if (result.outcome == Outcome::Received)
        result.outcome = sendRequest(fd, request);
    if (result.outcome == Outcome::Received)
        result.outcome = receiveResponse(fd, buffer, capacity, result.received, cancel);
    return result;
}

// The target's addresses into result.hostEntry; Received when there are some.
Outcome PosixTransport::lookUp(const std::string& host, TransportResult& result,
                               const std::atomic<bool>& cancel) {
    if (host.empty())
        return Outcome::LookupFailed;
    if ((result.hostEntry = dottedAddress(host)))
        return Outcome::Received;
    auto pending = std::make_shared<PendingLookup>();
    std::thread([pending, resolver = m_resolver, host] {
        std::shared_ptr<const HostLookup> found = resolver(host);
        std::lock_guard lock(pending->mutex);
        pending->result = std::move(found);
        pending->finished = true;
        pending->done.notify_all();
    }).detach();
    const auto deadline = Clock::now() + m_connectTimeout;
    std::unique_lock lock(pending->mutex);
    while (!pending->finished) {
        if (cancel.load())
            return Outcome::Cancelled;
        const auto now = Clock::now();
        if (now >= deadline)
            return Outcome::LookupTimedOut;
        pending->done.wait_for(lock, std::min<Clock::duration>(deadline - now, kSlice));
    }
    result.hostEntry = pending->result;
    return result.hostEntry ? Outcome::Received : Outcome::LookupFailed;
}

// Connects to the first address, waiting at most the connect time-out.
Outcome PosixTransport::connectSocket(int fd, const HostLookup& target, uint16_t port,
                                      const std::atomic<bool>& cancel) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = target.addresses.front();
    if (!setBlocking(fd, false))
        return Outcome::SocketLayerFailed;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return Outcome::Received;
    if (errno != EINPROGRESS)
        return Outcome::ConnectFailed;
    const int ready = waitFor(fd, POLLOUT, Clock::now() + m_connectTimeout, cancel);
    if (ready <= 0)
        return cancel.load() ? Outcome::Cancelled
               : ready == 0  ? Outcome::ConnectTimedOut
                             : Outcome::ConnectFailed;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return Outcome::ConnectFailed;
    return Outcome::Received;
}

// One blocking send: a short count fails the exchange, it is not continued.
Outcome PosixTransport::sendRequest(int fd, std::string_view request) {
    timeval sendTimeout{};
    sendTimeout.tv_sec = static_cast<time_t>(m_receiveTimeout.count() / 1000);
    sendTimeout.tv_usec = static_cast<suseconds_t>(m_receiveTimeout.count() % 1000 * 1000);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    if (!setBlocking(fd, true))
        return Outcome::SocketLayerFailed;
    const ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (sent < 0 || static_cast<size_t>(sent) != request.size())
        return Outcome::SendIncomplete;
    return Outcome::Received;
}

// Reads until the peer closes, a receive fails or the buffer is full.
Outcome PosixTransport::receiveResponse(int fd, char* buffer, size_t capacity, size_t& received,
                                        const std::atomic<bool>& cancel) {
    received = 0;
    for (;;) {
        const int ready = waitFor(fd, POLLIN, Clock::now() + m_receiveTimeout, cancel);
        if (ready == 0)
            return Outcome::ReceiveTimedOut;
        if (ready < 0) {
            if (cancel.load())
                return Outcome::Cancelled;
            return Outcome::Received;  // a failed wait ends the reading like a receive error
        }
        const size_t space = capacity - received;
        const ssize_t n = recv(fd, buffer + received, space, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Outcome::Received;  // closed, or an error whose bytes count as none
        received += static_cast<size_t>(n);
        if (static_cast<size_t>(n) == space)
            return Outcome::Received;  // the buffer is full
    }
}

}  // namespace mirvaly
