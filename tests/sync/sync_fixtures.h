#pragma once

// Fixtures of the synchronisation tests: a scripted service on two loopback
// ports and the message of a lost connection. The list host, the recording
// status log and the reply statements are in tests/support/.

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/codec.h"
#include "service/exchange_protocol.h"
#include "tests/support/loopback_server.h"

namespace mirvaly::test {

// What the scripted service answers to one request.
struct Answer {
    Answer(std::string payload = {}, std::string message = {}, bool drop = false,
           std::chrono::milliseconds delay = {})
        : payload(std::move(payload)), message(std::move(message)), drop(drop), delay(delay) {}
    std::string payload;  // the reply script or content, framed by the markers
    std::string message;  // a message block, when not empty
    bool drop = false;    // close the connection without a byte
    // Waits this long before answering (while the client holds on).
    std::chrono::milliseconds delay{0};
    // Sent as it is instead of a framed answer, when not empty.
    std::string raw;
    // Sends the answer a byte at a time with this pause after each.
    std::chrono::milliseconds trickle{0};

    static Answer rawResponse(std::string bytes) {
        Answer a;
        a.raw = std::move(bytes);
        return a;
    }
    static Answer trickling(std::string payload, std::chrono::milliseconds pause) {
        Answer a(std::move(payload));
        a.trickle = pause;
        return a;
    }
};

// Two hosts (two loopback ports) with one table of answers: keyed by
// "name:dkey", else by "name"; anything else gets an empty reply. Every
// request is recorded as "name:dkey".
class ScriptedService {
public:
    ScriptedService()
        : m_primary([this](LoopbackConnection& c) { serve(c); }),
          m_alternate([this](LoopbackConnection& c) { serve(c); }) {}

    void set(const std::string& key, Answer answer) {
        std::lock_guard lock(m_mutex);
        m_answers[key] = std::move(answer);
    }
    std::vector<std::string> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    std::string primary() const { return m_primary.hostAndPort(); }
    std::string alternate() const { return m_alternate.hostAndPort(); }

private:
    void serve(LoopbackConnection& c) {
        const std::string request = c.readRequest();
        const size_t slash = request.find('/', request.find("//") + 2);
        const size_t dot = request.find(".php", slash);
        const std::string name = request.substr(slash + 1, dot - slash - 1);
        const std::string marker = "name=\"dkey\"\r\n\r\n";
        const size_t start = request.find(marker) + marker.size();
        const size_t end = request.rfind("\r\n--" + std::string(protocol::kRequestBoundary));
        const std::string dkey = request.substr(start, end - start);
        Answer answer;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(name + ":" + dkey);
            auto it = m_answers.find(name + ":" + dkey);
            if (it == m_answers.end())
                it = m_answers.find(name);
            if (it != m_answers.end())
                answer = it->second;
        }
        if (answer.delay.count() > 0 && c.waitForPeerClose(answer.delay))
            return;
        if (answer.drop)
            return;
        if (!answer.raw.empty()) {
            c.send(answer.raw);
            return;
        }
        std::string body = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
        if (!answer.message.empty())
            body += "MsG>" + answer.message + "<MsG";
        body += '\0';
        body += protocol::kReplyOpening;
        body += answer.payload;
        body += protocol::kReplyClosing;
        if (answer.trickle.count() > 0)
            c.sendInChunks(body, 1, answer.trickle);
        else
            c.send(body);
    }

    mutable std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::vector<std::string> m_requests;
    LoopbackServer m_primary;
    LoopbackServer m_alternate;
};

// A loopback address where nothing listens: connecting is refused.
inline std::string refusingHost() {
    LoopbackServer gone([](LoopbackConnection&) {});
    return gone.hostAndPort();
}

inline std::string noConnectionText(const std::string& host) {
    return cp("Сервер: [") + host + cp("] недоступен, попробуйте нажать ОБНОВИТЬ еще раз.");
}

}  // namespace mirvaly::test
