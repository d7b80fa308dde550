/*
 * Builds the texts shown when an exchange fails or brings a damaged reply, passing each literal
 * through cp. isDamagedReply is defined as damagedReplyText being non-empty, so a fault given a
 * text in the switch also counts as damaged.
 */
#include "sync/sync_texts.h"

#include "common/codec.h"

namespace mirvaly {

std::string noConnectionText(const std::string& host) {
    return cp("Сервер: [") + host + cp("] недоступен, попробуйте нажать ОБНОВИТЬ еще раз.");
}

std::string noConnectionCaption() {
    return cp("Нет соединения с сервером!");
}

bool isDamagedReply(ExchangeFault fault) {
    return !damagedReplyText(fault).empty();
}

std::string damagedReplyText(ExchangeFault fault) {
    switch (fault) {
        case ExchangeFault::CutShort:
            return cp("ответ сервера оборван");
        case ExchangeFault::TooLong:
            // The limit is taken from TConnectHTTP::kRecvBufferSize, so the text follows that
            // constant.
            return cp("ответ сервера длиннее ") + std::to_string(TConnectHTTP::kRecvBufferSize) +
                   cp(" байт");
        case ExchangeFault::Unframed:
            return cp("в ответе сервера нет сценария (нет его границ)");
        default:
            return {};
    }
}

}  // namespace mirvaly
