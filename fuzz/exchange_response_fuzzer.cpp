// A service response as the exchange interprets it: the proxy refusal, the
// message block and the framing of the reply script, checked against what
// each part of the interpretation promises.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "service/exchange_protocol.h"

namespace {

using namespace mirvaly::protocol;
using mirvaly::fuzz::require;

// The reply script is exactly what stands between the end of the first
// opening marker and the start of the last closing marker.
void checkFraming(std::string_view response, const std::string& reply) {
    const size_t closing = response.rfind(kReplyClosing);
    const size_t opening = closing == std::string_view::npos
                               ? std::string_view::npos
                               : response.substr(0, closing).find(kReplyOpening);
    // Framed exactly when both markers stand in order; Unclosed only with an
    // opening marker and no closing one.
    const ReplyFraming framing = replyFraming(response);
    require((framing == ReplyFraming::Framed) == (opening != std::string_view::npos));
    require(framing != ReplyFraming::Unclosed ||
            (closing == std::string_view::npos &&
             response.find(kReplyOpening) != std::string_view::npos));
    if (opening == std::string_view::npos) {
        require(reply.empty());
        return;
    }
    const size_t start = opening + kReplyOpening.size();
    require(start + reply.size() == closing);
    require(response.substr(start, reply.size()) == reply);
}

// The message comes from the first 2,048 bytes, before any zero byte.
void checkMessage(std::string_view response, const std::string& message) {
    std::string_view window = response.substr(0, kMessageWindow);
    window = window.substr(0, window.find('\0'));
    require(message.size() <= window.size());
    require(message.empty() || window.find(message) != std::string_view::npos);
    require(message.find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view response(reinterpret_cast<const char*>(data), size);
    const ResponseMeaning meaning = interpretResponse(response);
    switch (meaning.kind) {
        case ResponseMeaning::Kind::ProxyRefusal:
            require(isProxyRefusal(response));
            require(meaning.reply == response && meaning.message.empty());
            break;
        case ResponseMeaning::Kind::NewVersion:
            require(!isProxyRefusal(response));
            require(meaning.reply == response);
            require(meaning.message.find(newVersionNotice()) != std::string::npos);
            checkMessage(response, meaning.message);
            break;
        case ResponseMeaning::Kind::Framed:
            require(!isProxyRefusal(response));
            require(meaning.message == messageBlock(response));
            checkMessage(response, meaning.message);
            checkFraming(response, meaning.reply);
            break;
    }
    return 0;
}
