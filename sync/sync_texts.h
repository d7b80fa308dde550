#pragma once

// Texts the synchronisation shows, shared by the refresh, the re-fetch and
// the restore of the standard rules. All Windows-1251.

#include <string>

#include "service/connect_http.h"

namespace mirvaly {

// "Сервер: [host] недоступен, попробуйте нажать ОБНОВИТЬ еще раз."
std::string noConnectionText(const std::string& host);
// "Нет соединения с сервером!"
std::string noConnectionCaption();

// Whether the exchange brought a response that is not the service's whole
// answer (cut short, too long, without a reply boundary).
bool isDamagedReply(ExchangeFault fault);
// Why such a response is not used, for a status line ("ответ сервера
// оборван" ...); empty for any other fault.
std::string damagedReplyText(ExchangeFault fault);

}  // namespace mirvaly
