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
// How long bytes beyond a full buffer are looked for.
constexpr std::chrono::milliseconds kOverflowGrace{200};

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
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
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

// Whether the peer sends at least one more byte by `until` (the byte is
// dropped).
bool moreFollows(int fd, Clock::time_point until, const std::atomic<bool>& cancel) {
    char extra;
    for (;;) {
        if (waitFor(fd, POLLIN, until, cancel) <= 0)
            return false;
        const ssize_t n = recv(fd, &extra, 1, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return n > 0;
    }
}

bool setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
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

struct PosixTransport::Limits {
    Clock::time_point deadline;
    const std::atomic<bool>& cancel;

    // The end of a wait of `timeout` from now, or the deadline when it comes first.
    Clock::time_point until(std::chrono::milliseconds timeout) const {
        return std::min(Clock::now() + timeout, deadline);
    }
    // What a wait that ended without the socket being ready (waitFor's 0 or
    // -1) means for the conversation.
    Outcome ended(int ready, Outcome timedOut, Outcome failed) const {
        if (cancel.load())
            return Outcome::Cancelled;
        if (ready != 0)
            return failed;
        return Clock::now() >= deadline ? Outcome::DeadlinePassed : timedOut;
    }
};

PosixTransport::PosixTransport() : m_resolver(systemLookUp) {}

TransportResult PosixTransport::converse(const std::string& host, uint16_t port,
                                         std::string_view request, char* buffer, size_t capacity,
                                         std::atomic<int>& socketOut,
                                         const std::atomic<bool>& cancel) {
    const Limits limits{Clock::now() + m_deadline, cancel};
    TransportResult result;
    result.outcome = lookUp(host, result, limits);
    if (result.outcome != Outcome::Received)
        return result;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.outcome = Outcome::SocketLayerFailed;
        return result;
    }
    SocketGuard guard(fd, socketOut);
    result.outcome = connectSocket(fd, *result.hostEntry, port, limits);
    if (result.outcome == Outcome::Received)
        result.outcome = sendRequest(fd, request, limits);
    if (result.outcome == Outcome::Received)
        result.outcome = receiveResponse(fd, buffer, capacity, result, limits);
    return result;
}

// The target's addresses into result.hostEntry; Received when there are some.
Outcome PosixTransport::lookUp(const std::string& host, TransportResult& result,
                               const Limits& limits) {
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
    const auto until = limits.until(m_connectTimeout);
    std::unique_lock lock(pending->mutex);
    while (!pending->finished) {
        if (limits.cancel.load())
            return Outcome::Cancelled;
        const auto now = Clock::now();
        if (now >= until)
            return limits.ended(0, Outcome::LookupTimedOut, Outcome::LookupFailed);
        pending->done.wait_for(lock, std::min<Clock::duration>(until - now, kSlice));
    }
    result.hostEntry = pending->result;
    return result.hostEntry ? Outcome::Received : Outcome::LookupFailed;
}

// Connects to the first address, waiting at most the connect time-out. The
// socket stays non-blocking from here on.
Outcome PosixTransport::connectSocket(int fd, const HostLookup& target, uint16_t port,
                                      const Limits& limits) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = target.addresses.front();
    if (!setNonBlocking(fd))
        return Outcome::SocketLayerFailed;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return Outcome::Received;
    if (errno != EINPROGRESS)
        return Outcome::ConnectFailed;
    const int ready = waitFor(fd, POLLOUT, limits.until(m_connectTimeout), limits.cancel);
    if (ready <= 0)
        return limits.ended(ready, Outcome::ConnectTimedOut, Outcome::ConnectFailed);
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return Outcome::ConnectFailed;
    return Outcome::Received;
}

// The whole request, or SendIncomplete: a peer that takes nothing for the
// receive time-out, or a send error, fails the conversation.
Outcome PosixTransport::sendRequest(int fd, std::string_view request, const Limits& limits) {
    size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return Outcome::SendIncomplete;
        const int ready = waitFor(fd, POLLOUT, limits.until(m_receiveTimeout), limits.cancel);
        if (ready <= 0)
            return limits.ended(ready, Outcome::SendIncomplete, Outcome::SendIncomplete);
    }
    return Outcome::Received;
}

// Reads until the peer closes, a receive fails or the buffer is full.
Outcome PosixTransport::receiveResponse(int fd, char* buffer, size_t capacity,
                                        TransportResult& result, const Limits& limits) {
    result.received = 0;
    for (;;) {
        const int ready = waitFor(fd, POLLIN, limits.until(m_receiveTimeout), limits.cancel);
        if (ready <= 0) {
            // A failed wait ends the reading like a receive error.
            result.brokenOff = ready < 0;
            return limits.ended(ready, Outcome::ReceiveTimedOut, Outcome::Received);
        }
        const ssize_t n = recv(fd, buffer + result.received, capacity - result.received, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0) {
            result.brokenOff = n < 0;  // an error, whose bytes count as none
            return Outcome::Received;
        }
        result.received += static_cast<size_t>(n);
        if (result.received == capacity) {
            result.overflowed = moreFollows(fd, limits.until(kOverflowGrace), limits.cancel);
            return Outcome::Received;
        }
    }
}

}  // namespace mirvaly
