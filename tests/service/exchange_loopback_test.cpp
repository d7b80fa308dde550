// The exchange over real loopback sockets against scripted servers.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "common/codec.h"
#include "service/exchange.h"
#include "service/exchange_protocol.h"
#include "service/posix_transport.h"
#include "tests/support/loopback_server.h"
#include "tests/support/scripted_prompts.h"

namespace mirvaly {
namespace {

using namespace std::chrono_literals;
using test::LoopbackConnection;
using test::LoopbackServer;
using test::RecordedPrompt;

const std::string kOpen(protocol::kReplyOpening);
const std::string kClose(protocol::kReplyClosing);
// Given to every exchange through setClock, so the decimal form of this number is the time string
// passed to buildRequest when a test rebuilds the expected request bytes.
constexpr int64_t kFixedTime = 1765432107;  // K = 7

// Minimal HTTP/1.0 header block before the body; ReceivedBytes counts these header bytes too,
// while Reply holds only what the framing rule takes from the body.
std::string okResponse(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body;
}

// Prompts that also note whether each one came on the thread that ran the test.
class ThreadCheckingPrompts : public test::ScriptedPrompts {
public:
    // Captured when the fixture builds this member, which happens on the thread that runs the
    // test.
    std::thread::id expected = std::this_thread::get_id();
    bool allOnCallingThread = true;
    // Notes any message box requested off the test thread, then hands the call to the base so the
    // prompt is still recorded.
    void inform(const std::string& text, const std::string& caption, PromptIcon icon,
                bool topmost) override {
        if (std::this_thread::get_id() != expected)
            allOnCallingThread = false;
        ScriptedPrompts::inform(text, caption, icon, topmost);
    }
};

// An exchange whose pump cancels it at its fifth call.
struct CancellingExchange {
    // The pump lambda calls exchange.cancel() only while an exchange is running, after
    // construction is done; pumps is declared before exchange, so it is already zero when the pump
    // first runs.
    CancellingExchange(Transport& transport, UserPrompts& prompts)
        : exchange(transport, prompts, [this] {
              if (++pumps == 5)
                  exchange.cancel();
          }) {}
    int pumps = 0;
    Exchange exchange;
};

class ExchangeLoopback : public ::testing::Test {
protected:
    // Members are built in declaration order, so transport and prompts exist before exchange takes
    // them; the pump only counts calls so tests can check the window was pumped.
    ExchangeLoopback() : exchange(transport, prompts, [this] { ++pumps; }) {
        // Short defaults keep failing tests quick; single tests shorten or lengthen them before
        // the call.
        transport.setConnectTimeout(2s);
        transport.setReceiveTimeout(3s);
        exchange.setClock([] { return kFixedTime; });
        // These request fields feed buildRequest; RequestName is also checked afterwards, since a
        // message block can change it.
        record.RequestName = "login";
        record.ProgVersion = "17";
        record.SubscriberId = "demo";
    }

    PosixTransport transport;
    ThreadCheckingPrompts prompts;
    int pumps = 0;
    Exchange exchange;
    TConnectHTTP record;
};

TEST_F(ExchangeLoopback, SendsTheRequestBytesAndFramesTheReply) {
    const std::string response =
        okResponse(kOpen + "\r\nINSERT INTO X VALUES (1);\r\n" + kClose + "\r\n");
    LoopbackServer server([&](LoopbackConnection& c) {
        // The raw request is recorded so it can be compared byte for byte with the one rebuilt
        // from the record.
        server.record(c.readRequest());
        c.send(response);
    });
    record.Host = server.hostAndPort();
    record.DKey = "1700000000,1700000005";

    ASSERT_EQ(exchange(record), 1);
    ASSERT_EQ(server.recorded().size(), 1u);
    // Rebuilding with the pinned clock's string must give the exact bytes sent, so any change to
    // the fields or their order shows up here.
    EXPECT_EQ(server.recorded()[0], protocol::buildRequest(record, "1765432107"));
    EXPECT_EQ(record.RequestText, server.recorded()[0]);
    EXPECT_EQ(record.Reply, "\r\nINSERT INTO X VALUES (1);\r\n");
    // The whole response, headers included, is counted; Reply keeps only the text between the
    // markers.
    EXPECT_EQ(record.ReceivedBytes, static_cast<int32_t>(response.size()));
    // The socket slot is back at kNoSocket after a successful call, so no descriptor is left with
    // the record.
    EXPECT_EQ(record.Socket, TConnectHTTP::kNoSocket);
    ASSERT_NE(record.HostEntry, nullptr);
    // A dotted address still yields a host entry, whose name is the address itself.
    EXPECT_EQ(record.HostEntry->name, "127.0.0.1");
    EXPECT_EQ(record.RequestName, "login");
    EXPECT_TRUE(prompts.recorded.empty());
}

TEST_F(ExchangeLoopback, ServerClosingWithoutAnswerFails) {
    LoopbackServer server([&](LoopbackConnection& c) { c.readRequest(); });
    record.Host = server.hostAndPort();
    // A stale reply from an earlier use must be cleared even when the exchange fails.
    record.Reply = "left over";
    EXPECT_EQ(exchange(record), -1);
    EXPECT_EQ(record.Reply, "");
    EXPECT_EQ(record.ReceivedBytes, 0);
    // Exactly one connection was taken, so the failure comes from the missing answer, not from a
    // refused connect.
    EXPECT_EQ(server.accepted(), 1);
}

TEST_F(ExchangeLoopback, ManySmallChunksArriveWholeWhileThePumpRuns) {
    std::string script;
    for (int i = 0; i < 200; ++i)
        script += "INSERT INTO T VALUES (" + std::to_string(i) + ");\r\n";
    const std::string response = okResponse(kOpen + script + kClose);
    LoopbackServer server([&](LoopbackConnection& c) {
        c.readRequest();
        // 97-byte pieces 2 ms apart force many partial reads; the reply must still equal the whole
        // script, and the pump must have run between reads.
        c.sendInChunks(response, 97, 2ms);
    });
    record.Host = server.hostAndPort();
    ASSERT_EQ(exchange(record), 1);
    EXPECT_EQ(record.Reply, script);
    EXPECT_EQ(record.ReceivedBytes, static_cast<int32_t>(response.size()));
    EXPECT_GT(pumps, 0);
}

TEST_F(ExchangeLoopback, ResponseIsCutAtTheBufferSize) {
    // A closing marker inside the first 2,048,000 bytes and another past them:
    // the cut leaves only the first, so the script ends there.
    std::string response = okResponse(kOpen + "PAYLOAD" + kClose);
    // Padding with 'z' moves the second closing marker past kRecvBufferSize; with the
    // 2,048,000-byte buffer the response grows to 2,098,000 bytes plus that marker.
    response.resize(TConnectHTTP::kRecvBufferSize + 50000, 'z');
    response += kClose;
    LoopbackServer server([&](LoopbackConnection& c) {
        c.readRequest();
        c.send(response);
        // Keeping the connection open shows that reading stops because the buffer is full, not
        // because the peer closed.
        c.waitForPeerClose(5s);
    });
    record.Host = server.hostAndPort();
    ASSERT_EQ(exchange(record), 1);
    EXPECT_EQ(record.ReceivedBytes, static_cast<int32_t>(TConnectHTTP::kRecvBufferSize));
    EXPECT_EQ(record.Reply, "PAYLOAD");
    // TooLong marks the cut, yet the result is still 1 because a framed script was found inside
    // the buffer.
    EXPECT_EQ(record.Fault, ExchangeFault::TooLong);
}

TEST_F(ExchangeLoopback, ExactlyBufferSizeEndsReadingWithoutWaitingForClose) {
    std::string response = okResponse(kOpen + "P" + kClose);
    // Padding with spaces makes the response exactly kRecvBufferSize bytes, with the closing
    // marker well before the end.
    response.resize(TConnectHTTP::kRecvBufferSize, ' ');
    LoopbackServer server([&](LoopbackConnection& c) {
        c.readRequest();
        c.send(response);
        c.waitForPeerClose(10s);  // longer than the receive time-out
    });
    record.Host = server.hostAndPort();
    // The 2 s receive time-out is shorter than the server's 10 s hold, so a read that waited for
    // close would time out instead of succeeding.
    transport.setReceiveTimeout(2s);
    ASSERT_EQ(exchange(record), 1);
    EXPECT_EQ(record.ReceivedBytes, static_cast<int32_t>(TConnectHTTP::kRecvBufferSize));
    EXPECT_EQ(record.Reply, "P");
    // Filling the buffer exactly is not treated as too long.
    EXPECT_EQ(record.Fault, ExchangeFault::None);
}

TEST_F(ExchangeLoopback, StallPastTheReceiveTimeoutFails) {
    LoopbackServer server([&](LoopbackConnection& c) {
        c.readRequest();
        c.send("HTTP/1.0 200 OK\r\n");  // some bytes, then silence
        c.waitForPeerClose(10s);
    });
    record.Host = server.hostAndPort();
    // 300 ms of silence after the status line is enough to trip the receive time-out.
    transport.setReceiveTimeout(300ms);
    EXPECT_EQ(exchange(record), -1);
    // A receive time-out is reported as Unreachable, and the partial bytes leave Reply empty.
    EXPECT_EQ(record.Fault, ExchangeFault::Unreachable);
    EXPECT_EQ(record.Reply, "");
    EXPECT_EQ(record.Socket, TConnectHTTP::kNoSocket);
}

TEST_F(ExchangeLoopback, CancelFromThePumpEndsARunningExchange) {
    LoopbackServer server([&](LoopbackConnection& c) {
        c.readRequest();
        c.waitForPeerClose(10s);
    });
    // Shares the fixture's transport and prompts; the server never answers, so only the cancel at
    // the fifth pump can end this call.
    CancellingExchange cancelling(transport, prompts);
    record.Host = server.hostAndPort();
    // A 20 s receive time-out rules out the time-out as what ends the call.
    transport.setReceiveTimeout(20s);
    EXPECT_EQ(cancelling.exchange(record), -1);
    EXPECT_GE(cancelling.pumps, 5);
}

// A cancel that comes before the exchange starts (from the pump between two
// exchanges of one operation, say) ends that exchange before it connects; the
// one after runs. A cancel outside an operation, or left over from one that
// has ended, ends nothing later on.
TEST_F(ExchangeLoopback, CancelBelongsToItsOperation) {
    LoopbackServer server([&](LoopbackConnection& c) {
        c.readRequest();
        c.send(okResponse(kOpen + "R" + kClose));
    });
    record.Host = server.hostAndPort();
    {
        // While this lives, a cancel applies to the next exchange of this operation only.
        Exchange::Operation operation(exchange);
        record.Reply = "left over";
        exchange.cancel();
        // The pending cancel ends this call before it connects, yet RequestText is still built, as
        // the next checks show.
        EXPECT_EQ(exchange(record), -1);
        EXPECT_EQ(record.Fault, ExchangeFault::Cancelled);
        EXPECT_EQ(record.Reply, "");
        EXPECT_EQ(record.RequestText, protocol::buildRequest(record, "1765432107"));
        EXPECT_EQ(server.accepted(), 0);
        // The cancel was used up by the previous call, so this one connects and succeeds.
        EXPECT_EQ(exchange(record), 1);
        EXPECT_EQ(record.Fault, ExchangeFault::None);
        EXPECT_EQ(record.Reply, "R");
        EXPECT_EQ(server.accepted(), 1);
        exchange.cancel();  // pending when the operation ends
    }
    exchange.cancel();  // no operation, nothing running
    // Neither the cancel left pending when the operation ended nor this one outside any operation
    // stops this call or the next.
    EXPECT_EQ(exchange(record), 1);
    {
        Exchange::Operation next(exchange);
        EXPECT_EQ(exchange(record), 1);
    }
    // Three connections: the cancelled call made none and each of the three successful calls made
    // one.
    EXPECT_EQ(server.accepted(), 3);
}

// A service that trickles a byte now and then never trips the receive
// time-out; the deadline over the whole exchange ends it, and so does a
// cancel, at once.
TEST_F(ExchangeLoopback, TricklingServiceEndsAtTheDeadlineOrACancel) {
    LoopbackServer server([&](LoopbackConnection& c) {
        c.readRequest();
        // One byte every 100 ms keeps each wait far under the 3 s receive time-out, while the
        // whole response of over 1000 bytes would take more than 100 s.
        c.sendInChunks(okResponse(kOpen + std::string(1000, 'x') + kClose), 1, 100ms);
    });
    record.Host = server.hostAndPort();
    // The deadline covers the whole exchange, not each read.
    transport.setDeadline(800ms);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange(record), -1);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(record.Fault, ExchangeFault::DeadlinePassed);
    EXPECT_GE(took, 800ms);
    // At least the deadline, and far short of what the trickle would need to finish.
    EXPECT_LT(took, 3s);
    EXPECT_EQ(record.Reply, "");

    // A long deadline leaves the cancel at the fifth pump as the only way this call ends, and it
    // must come back within 2 s.
    transport.setDeadline(60s);
    CancellingExchange cancelling(transport, prompts);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(cancelling.exchange(record), -1);
    EXPECT_EQ(record.Fault, ExchangeFault::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// Responses that arrive but are not the service's whole answer say so; the
// reply is what the framing rule gives, and the result is still 1.
TEST_F(ExchangeLoopback, BrokenResponsesSayWhatIsWrong) {
    struct Case {
        const char* name;
        std::string response;
        bool reset;  // the server breaks the connection off instead of closing it
        ExchangeFault fault;
        std::string reply;
    };
    // A message block with no script markers; its case expects no fault and an empty reply.
    const std::string message = "MsG>" + cp("Подписка истекла.") + "<MsG";
    // Each case pairs a response with the fault and reply expected; only the whole one and the
    // message-only one expect no fault.
    const std::vector<Case> cases = {
        {"whole", okResponse(kOpen + "S" + kClose), false, ExchangeFault::None, "S"},
        {"cut after the opening marker", okResponse(kOpen + "INSERT INTO P VALUES (1"), false,
         ExchangeFault::CutShort, ""},
        {"reset before the opening marker", "HTTP/1.0 200 OK\r\nContent-Ty", true,
         ExchangeFault::CutShort, ""},
        {"garbage", okResponse("<html>Not here</html>"), false, ExchangeFault::Unframed, ""},
        {"a message and no script", okResponse(message), false, ExchangeFault::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](LoopbackConnection& conn) {
            conn.readRequest();
            conn.send(c.response);
            if (c.reset) {
                std::this_thread::sleep_for(100ms);  // the bytes go out first
                // SO_LINGER on with a zero time makes the close send a reset instead of an orderly
                // shutdown, so the client sees the connection broken off.
                linger abort{1, 0};
                setsockopt(conn.fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            }
        });
        record.Host = server.hostAndPort();
        // Every case returns 1 because a response arrived; the fault alone tells what was wrong.
        EXPECT_EQ(exchange(record), 1);
        EXPECT_EQ(record.Fault, c.fault);
        EXPECT_EQ(record.Reply, c.reply);
    }
}

// A resolver that does not answer until the test ends, as a hung name
// server does.
class HungResolver {
public:
    // The gate is shared with each resolver lambda, so a lookup still blocked on another thread
    // keeps it alive after this object is destroyed.
    HungResolver() : m_gate(std::make_shared<Gate>()) {}
    // Opening the gate under the mutex and notifying every waiter lets each blocked lookup return,
    // so their threads can end with the test.
    ~HungResolver() {
        std::lock_guard lock(m_gate->mutex);
        m_gate->open = true;
        m_gate->opened.notify_all();
    }
    PosixTransport::Resolver resolver() const {
        // Counts each lookup, then blocks until the gate opens and returns nullptr, so no lookup
        // ever yields an address.
        return [gate = m_gate](const std::string&) -> std::shared_ptr<const HostLookup> {
            std::unique_lock lock(gate->mutex);
            ++gate->asked;
            // The predicate keeps a spurious wake-up from returning before the gate opens.
            gate->opened.wait(lock, [&] { return gate->open; });
            return nullptr;
        };
    }
    int asked() const {
        std::lock_guard lock(m_gate->mutex);
        return m_gate->asked;
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        int asked = 0;
    };
    std::shared_ptr<Gate> m_gate;
};

// The name lookup is under the connect time-out and the cancel like the
// connect itself, and the window keeps being pumped while it waits.
TEST_F(ExchangeLoopback, HungNameLookupEndsAtTheConnectTimeoutOrACancel) {
    HungResolver hung;
    transport.setResolver(hung.resolver());
    transport.setConnectTimeout(300ms);
    // A name rather than a dotted address, so the resolver is asked.
    record.Host = "service.example";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange(record), -1);
    // The gate opens only when the test ends, so returning this soon shows the lookup was
    // abandoned at the 300 ms connect time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(record.HostEntry, nullptr);
    EXPECT_GT(pumps, 0);

    transport.setConnectTimeout(60s);
    CancellingExchange cancelling(transport, prompts);
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(cancelling.exchange(record), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - again, 5s);
    // Each of the two calls asked the resolver once.
    EXPECT_EQ(hung.asked(), 2);

    // A dotted address needs no resolver.
    LoopbackServer server([&](LoopbackConnection& c) {
        c.readRequest();
        c.send(okResponse(kOpen + "R" + kClose));
    });
    record.Host = server.hostAndPort();
    EXPECT_EQ(exchange(record), 1);
    // Still two: the dotted loopback address did not go through the resolver.
    EXPECT_EQ(hung.asked(), 2);
}

TEST_F(ExchangeLoopback, ExceptionFromThePumpEndsTheExchangeAndReachesTheCaller) {
    LoopbackServer server([&](LoopbackConnection& c) {
        c.readRequest();
        // The first connection is held open so only the pump's exception can end the first call;
        // the second connection gets a normal answer.
        if (server.accepted() == 1) {
            c.waitForPeerClose(10s);
        } else {
            c.send(okResponse(kOpen + "again" + kClose));
        }
    });
    record.Host = server.hostAndPort();
    transport.setReceiveTimeout(20s);
    // Every pump call throws, so the first pump during the exchange ends it.
    Exchange throwing(transport, prompts, [] { throw std::runtime_error("window closed"); });
    EXPECT_THROW(throwing(record), std::runtime_error);
    // After the throw the record is no longer marked running and its socket is released, so the
    // fixture's exchange can reuse the same record at once.
    EXPECT_FALSE(record.ExchangeRunning);
    EXPECT_EQ(record.Socket, TConnectHTTP::kNoSocket);
    EXPECT_EQ(exchange(record), 1);
    EXPECT_EQ(record.Reply, "again");
}

// A listener that never accepts, its queue filled by a few connects: the
// kernel leaves any further connect to it unanswered.
class UnansweredListener {
public:
    UnansweredListener() {
        // Binding port 0 lets the kernel pick a free port, read back with getsockname; a backlog
        // of 0 and no accept let the queue fill.
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 ||
            bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_listener, 0) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port = ntohs(address.sin_port);
        // Four non-blocking connects occupy the queue; their results are not checked, since they
        // only need to take its places.
        for (int i = 0; i < 4; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            m_fillers.push_back(fd);
        }
        std::this_thread::sleep_for(100ms);  // let the handshakes that can complete do so
    }
    ~UnansweredListener() {
        for (int fd : m_fillers)
            close(fd);
        close(m_listener);
    }
    uint16_t port = 0;

private:
    int m_listener = -1;
    std::vector<int> m_fillers;
};

TEST_F(ExchangeLoopback, ConnectPastTheConnectTimeoutFails) {
    UnansweredListener listener;
    transport.setConnectTimeout(300ms);
    // Calling converse directly, with its own socket slot and cancel flag, exposes the raw
    // ConnectTimedOut outcome; the slot must be back at kNoSocket afterwards.
    std::atomic<int> socket{TConnectHTTP::kNoSocket};
    std::atomic<bool> cancel{false};
    const TransportResult result =
        transport.converse("127.0.0.1", listener.port, "x", record.RecvBuffer.get(),
                           TConnectHTTP::kRecvBufferSize, socket, cancel);
    EXPECT_EQ(result.outcome, TransportResult::Outcome::ConnectTimedOut);
    EXPECT_EQ(socket.load(), TConnectHTTP::kNoSocket);

    // The same listener through Exchange: the failure clears Reply and shows no prompt.
    record.Host = "127.0.0.1:" + std::to_string(listener.port);
    record.Reply = "left over";
    EXPECT_EQ(exchange(record), -1);
    EXPECT_EQ(record.Reply, "");
    EXPECT_TRUE(prompts.recorded.empty());
}

TEST_F(ExchangeLoopback, RefusedConnectionFails) {
    uint16_t port = 0;
    {
        // The server is destroyed at the end of the block, and the test relies on its port no
        // longer being served when the exchange connects.
        LoopbackServer gone([](LoopbackConnection&) {});
        port = gone.port();
    }
    record.Host = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(exchange(record), -1);
    EXPECT_TRUE(prompts.recorded.empty());
}

TEST_F(ExchangeLoopback, UnresolvableEmptyHostFails) {
    // An empty host resolves to nothing, so HostEntry stays null.
    record.Host = "";
    EXPECT_EQ(exchange(record), -1);
    EXPECT_EQ(record.HostEntry, nullptr);
}

TEST_F(ExchangeLoopback, BadProxyPortIsNotAttempted) {
    LoopbackServer server([](LoopbackConnection& c) { c.readRequest(); });
    record.Host = server.hostAndPort();
    record.ProxyHost = "127.0.0.1";
    // A port that is not all digits: the exchange fails before any connect and shows one prompt
    // whose text holds the settings hint checked below.
    record.ProxyPort = "31x8";
    EXPECT_EQ(exchange(record), -1);
    EXPECT_EQ(server.accepted(), 0);
    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_NE(prompts.recorded[0].text.find(
                  cp("(меню \"Настройки\", пункт \"Параметры подключения...\")")),
              std::string::npos);
}

TEST_F(ExchangeLoopback, MessageBlockAndNewVersionNotice) {
    const std::string message = cp("Уважаемый абонент! Вышла новая версия программы.");
    const std::string response =
        okResponse("MsG>" + message + "<MsG" + kOpen + "\r\nSELECT 1;\r\n" + kClose);
    LoopbackServer server([&](LoopbackConnection& c) {
        c.readRequest();
        c.send(response);
    });
    record.Host = server.hostAndPort();
    ASSERT_EQ(exchange(record), 1);
    // A message block switches RequestName to newversion, and Reply keeps the whole raw response,
    // headers included, rather than the framed script.
    EXPECT_EQ(record.RequestName, "newversion");
    EXPECT_EQ(record.Reply, response);
    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_EQ(prompts.recorded[0].text, message);
    EXPECT_EQ(prompts.recorded[0].caption, cp("Сообщение."));
    EXPECT_EQ(prompts.recorded[0].icon, PromptIcon::None);
    // The prompt came on the test thread while the exchange was using a socket.
    EXPECT_TRUE(prompts.allOnCallingThread);
}

TEST_F(ExchangeLoopback, NestedExchangeFromThePumpIsRefused) {
    LoopbackServer server([&](LoopbackConnection& c) {
        c.readRequest();
        std::this_thread::sleep_for(200ms);
        c.send(okResponse(kOpen + "R" + kClose));
    });
    record.Host = server.hostAndPort();
    int nestedSame = 0, nestedOther = 0;
    TConnectHTTP other;
    other.Host = server.hostAndPort();
    Exchange outer(transport, prompts, [&] {
        // From inside the pump, a second call on the same Exchange, then a new Exchange on the
        // record already in use; each must be refused with -1.
        if (nestedSame == 0)
            nestedSame = outer(other) == -1 ? 1 : 2;  // same Exchange
        Exchange second(transport, prompts);
        if (nestedOther == 0)
            nestedOther = second(record) == -1 ? 1 : 2;  // same record
    });
    ASSERT_EQ(outer(record), 1);
    EXPECT_EQ(record.Reply, "R");
    EXPECT_EQ(nestedSame, 1);
    EXPECT_EQ(nestedOther, 1);
    // Only one connection, so neither nested call reached the server.
    EXPECT_EQ(server.accepted(), 1);
    EXPECT_FALSE(record.ExchangeRunning);
    // Once the outer one is done, exchanges run again.
    EXPECT_EQ(outer(record), 1);
}

// A scripted proxy: it answers 407 unless the request carries the expected
// Proxy-Authorization line, and otherwise checks the absolute URI and relays
// the request to the upstream server.
struct ScriptedProxy {
    // Each connection is recorded, then answered with 407 without the expected credentials, 400
    // for a request line without the absolute upstream URI, or the upstream's raw response.
    explicit ScriptedProxy(uint16_t upstreamPort, std::string credentials)
        : server([this, upstreamPort, credentials](LoopbackConnection& c) {
              const std::string request = c.readRequest();
              server.record(request);
              // The header line must match exactly, including the Base64 of the whole
              // user:password string.
              if (request.find("\r\nProxy-Authorization: Basic " + protocol::base64(credentials) +
                               "\r\n") == std::string::npos) {
                  c.send(
                      "HTTP/1.0 407 Proxy Authentication Required\r\n"
                      "Proxy-Authenticate: Basic realm=\"office\"\r\n\r\nMsG>no<MsG");
                  return;
              }
              const std::string expectedStart =
                  "POST http://127.0.0.1:" + std::to_string(upstreamPort) + "/";
              // rfind at position 0 is a prefix test: the request line must name the upstream by
              // absolute URI.
              if (request.rfind(expectedStart, 0) != 0) {
                  c.send("HTTP/1.0 400 Bad Request\r\n\r\n");
                  return;
              }
              // Relays the request bytes unchanged, so the upstream's record can be compared with
              // RequestText.
              c.send(test::rawExchange(upstreamPort, request, 5s));
          }) {}
    LoopbackServer server;
};

TEST_F(ExchangeLoopback, ThroughAProxyWithBasicAuthentication) {
    LoopbackServer upstream([&](LoopbackConnection& c) {
        upstream.record(c.readRequest());
        c.send(okResponse(kOpen + "VIA PROXY" + kClose));
    });
    // The password itself holds a colon and the user name is not ASCII; both must pass through the
    // Base64 credentials unchanged.
    ScriptedProxy proxy(upstream.port(), cp("оператор") + ":pa:ss");
    record.Host = upstream.hostAndPort();
    record.ProxyHost = "127.0.0.1";
    record.ProxyPort = std::to_string(proxy.server.port());
    record.ProxyUser = cp("оператор");
    record.ProxyPassword = "pa:ss";

    ASSERT_EQ(exchange(record), 1);
    EXPECT_EQ(record.Reply, "VIA PROXY");
    ASSERT_EQ(upstream.recorded().size(), 1u);
    // The upstream received exactly the request the exchange built.
    EXPECT_EQ(upstream.recorded()[0], record.RequestText);
    EXPECT_TRUE(prompts.recorded.empty());
}

TEST_F(ExchangeLoopback, ProxyAskingForCredentialsFailsWithTheBox) {
    LoopbackServer upstream([](LoopbackConnection& c) { c.readRequest(); });
    ScriptedProxy proxy(upstream.port(), "user:right");
    record.Host = upstream.hostAndPort();
    record.ProxyHost = "127.0.0.1";
    record.ProxyPort = std::to_string(proxy.server.port());
    record.ProxyUser = "user";
    // The wrong password makes the proxy answer 407.
    record.ProxyPassword = "wrong";

    EXPECT_EQ(exchange(record), -1);
    EXPECT_EQ(record.Reply.rfind("HTTP/1.0 407 ", 0), 0u);  // the raw response is kept
    ASSERT_EQ(prompts.recorded.size(), 1u);                 // and no message block is shown
    EXPECT_EQ(prompts.recorded[0].caption, cp("Авторизация прокси-сервера."));
    EXPECT_EQ(prompts.recorded[0].text.rfind(
                  cp("Ваш прокси требует ввести имя пользователя и пароль"), 0),
              0u);
    // The proxy stopped at 407, so no connection reached the upstream.
    EXPECT_EQ(upstream.accepted(), 0);
}

}  // namespace
}  // namespace mirvaly
