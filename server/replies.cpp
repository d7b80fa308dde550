/*
 * Builds each reply body as a pure function of the catalogue and the request. answer checks the
 * request name and, through decodeIdentifier, the subscriber, then picks a payload. It is either
 * loginScript's PROGRAM inserts for the programmes whose keys are not in dkey, the itemsScript or
 * stored content of one programme, the fixed sokrScript, or a slice of the new version chosen by
 * the byte offset in dkey. frame wraps each payload. checkRepliesFit rebuilds the same lines and
 * scripts to refuse, up front, a catalogue whose replies would not reach the client whole.
 */
#include "server/replies.h"

#include <algorithm>
#include <charconv>

#include "common/codec.h"
#include "service/exchange_protocol.h"
#include "store/sql_text.h"

namespace mirvaly::reference {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Parses the whole text as a T: "42" gives 42, while "", "42x", " 42" and "+42" give nothing, and
// so does "-1" for an unsigned T.
template <typename T>
std::optional<T> number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Empty fields become SQL NULL rather than an empty string literal.
std::string sqlTextOrNull(std::string_view text) {
    return text.empty() ? "NULL" : sqlTextLiteral(text);
}

std::string sqlNumber(const std::optional<int>& value) {
    return value ? std::to_string(*value) : "NULL";
}

bool knownSubscriber(const Catalogue& catalogue, const RequestParams& params) {
    // With no subscribers listed, every request is served, even one whose id cannot be decoded.
    if (catalogue.subscribers.empty())
        return true;
    const auto id = decodeIdentifier(params.id, params.time);
    if (!id)
        return false;
    for (const auto& s : catalogue.subscribers) {
        // The decoded bytes must equal a listed subscriber exactly.
        if (s == *id)
            return true;
    }
    return false;
}

// STATUS is always NULL; the optional text columns are NULL when empty and the optional numbers
// are NULL when absent.
std::string programmeInsert(const CatalogueProgramme& p) {
    return "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, FILENAME, SUBVARIANT, "
           "KATEGORY, NUM, SHIFTTIME, STATUS, COUNTS, TYPES) VALUES (" +
           std::to_string(p.key) + ", " + sqlTextLiteral(p.date) + ", " +
           sqlTextLiteral(p.channel) + ", " + sqlTextLiteral(p.variant) + ", " +
           sqlTextOrNull(p.fileName) + ", " + sqlTextOrNull(p.subvariant) + ", " +
           sqlTextOrNull(p.category) + ", " + sqlNumber(p.num) + ", " + sqlNumber(p.shiftTime) +
           ", NULL, " + sqlNumber(p.counts) + ", " + sqlTextOrNull(p.types) + ");";
}

std::string newVersionSection(const NewVersion& version, std::string_view dkey) {
    const auto offset = number<size_t>(dkey);
    // dkey is the byte offset of the section the client asks for; no number, or an offset at or
    // past the end, gives an empty payload.
    if (!offset || *offset >= version.bytes.size())
        return {};
    // A longer section would be cut by the client's buffer and lost.
    return version.bytes.substr(*offset, std::min(version.sectionSize, kMaxSectionSize));
}

}  // namespace

std::string unknownSubscriberMessage() {
    return cp("Абонент не найден: проверьте код подписки или обратитесь в службу поддержки.");
}

std::string newVersionMessage(int version) {
    return cp("Вышла новая версия программы (") + std::to_string(version) +
           cp(".0). Сейчас она будет загружена и установлена.");
}

std::optional<std::string> decodeIdentifier(std::string_view id, std::string_view time) {
    // Each character travels as twice the sum of its byte value and key, then '|': with key 5,
    // "140|" decodes to the byte 65 (140 / 2 - 5). A last part without '|', an odd or non-numeric
    // value, or a result outside a signed byte makes the whole id invalid.
    const int key = protocol::identifierKey(time);
    std::string decoded;
    while (!id.empty()) {
        const size_t bar = id.find('|');
        if (bar == std::string_view::npos)
            return std::nullopt;
        const auto v = number<int>(id.substr(0, bar));
        if (!v || *v % 2 != 0)
            return std::nullopt;
        const int s = *v / 2 - key;
        if (s < -128 || s > 127)
            return std::nullopt;
        decoded += static_cast<char>(s);
        id.remove_prefix(bar + 1);
    }
    return decoded;
}

std::set<int64_t> parseKeys(std::string_view dkey) {
    std::set<int64_t> keys;
    while (!dkey.empty()) {
        const size_t comma = dkey.find(',');
        // Non-numeric tokens are skipped and duplicates collapse: "1,,x,3,1" gives {1, 3}, and an
        // empty dkey gives an empty set.
        if (const auto key = number<int64_t>(dkey.substr(0, comma)))
            keys.insert(*key);
        if (comma == std::string_view::npos)
            break;
        dkey.remove_prefix(comma + 1);
    }
    return keys;
}

std::string frame(std::string_view message, std::string_view payload) {
    std::string body;
    body.reserve(message.size() + payload.size() + 80);
    // The message block appears only for a non-empty message; the zero byte after it is always
    // written.
    if (!message.empty()) {
        body += protocol::kMessageStart;
        body += message;
        body += protocol::kMessageEnd;
    }
    body += '\0';
    body += protocol::kReplyOpening;
    body += payload;
    body += protocol::kReplyClosing;
    return body;
}

std::string loginScript(const Catalogue& catalogue, const std::set<int64_t>& held) {
    // Nothing new gives an empty script, so that the client skips the commit
    // that would close its open lists for nothing. A listing longer than one
    // reply ends before the first programme that would not fit: the client,
    // holding those listed, is given the rest by its next login.
    std::string script;
    for (const auto& p : catalogue.programmes) {
        if (held.count(p.key))
            continue;
        const std::string line = programmeInsert(p);
        // The opening line end is added only with the first statement, so it is counted only then.
        const size_t opening = script.empty() ? kLineEnd.size() : 0;
        // Stopping at the first statement that does not fit keeps catalogue order: a later,
        // shorter one is not pulled forward. checkRepliesFit ensures that the first missing
        // programme always fits alone.
        if (script.size() + opening + line.size() + kLineEnd.size() > kMaxPayload)
            break;
        if (script.empty())
            script = kLineEnd;
        script += line;
        script += kLineEnd;
    }
    return script;
}

std::string itemsScript(const CatalogueProgramme& p) {
    // Starts with a line end even when there are no items, so a programme without items gives just
    // "\r\n".
    std::string script(kLineEnd);
    const std::string head =
        "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, "
        "ANONS) VALUES (" +
        std::to_string(p.key) + ", ";
    for (const auto& i : p.items) {
        // Every item field is quoted as it is; empty ones go as empty literals, not NULL.
        script += head + sqlTextLiteral(i.date) + ", " + sqlTextLiteral(i.time) + ", " +
                  sqlTextLiteral(i.title) + ", " + sqlTextLiteral(i.type) + ", " +
                  sqlTextLiteral(i.name) + ", " + sqlTextLiteral(i.anons) + ");";
        script += kLineEnd;
    }
    return script;
}

std::string sokrScript() {
    // find text, type to assign, zone (0 outside quotes, 1 inside, 2 whole
    // line), action (0 none, D delete, N type only, " drop the quotes).
    struct Rule {
        const char* find;
        const char* type;
        char zone;
        char action;
    };
    static const Rule kRules[] = {
        {"Х/ф", "Х/ф", '0', '0'},
        {"Художественный фильм", "Х/ф", '0', '0'},
        {"Сериал", "Т/с", '0', '0'},
        {"Т/с", "Т/с", '0', '0'},
        {"Телесериал", "Т/с", '0', '0'},
        {"Мультсериал", "М/с", '0', '0'},
        {"М/с", "М/с", '0', '0'},
        {"М/ф", "М/ф", '0', '0'},
        {"Мультфильм", "М/ф", '0', '0'},
        {"Д/ф", "Д/ф", '0', '0'},
        {"Документальный фильм", "Д/ф", '0', '0'},
        {"Д/с", "Д/с", '0', '0'},
        {"Документальный сериал", "Д/с", '0', '0'},
        {"Ток-шоу", "Ток-шоу", '0', '"'},
        {"Телеигра", "Телеигра", '0', '"'},
        {"Концерт", "Концерт", '0', '0'},
        {"Новости", "Новости", '2', 'N'},
        {"\"Вести\"", "Новости", '1', 'N'},
        {"Погода", "Погода", '2', 'N'},
        {"Футбол", "Футбол", '2', '0'},
        {"Хоккей", "Хоккей", '2', '0'},
        {"Биатлон", "Биатлон", '2', '0'},
        {"Теннис", "Теннис", '2', '0'},
        {"Спокойной ночи, малыши!", "Для детей", '1', '"'},
        {"\"Улицы разбитых фонарей\":", "Т/с", '2', 'D'},
    };
    std::string script(kLineEnd);
    // The client's SOKR table is emptied first, so the rules replace what it holds instead of
    // adding to it.
    script += "DELETE FROM SOKR;";
    script += kLineEnd;
    // PRIOR follows the position in kRules, from 1 to 25.
    int prior = 1;
    for (const Rule& r : kRules) {
        // The one-character action and zone codes go as text literals; find and type pass through
        // cp first.
        script += "INSERT INTO SOKR (FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND) VALUES (" +
                  sqlTextLiteral(cp(r.find)) + ", " + sqlTextOrNull(cp(r.type)) + ", " +
                  std::to_string(prior++) + ", " + sqlTextLiteral(std::string(1, r.action)) + ", " +
                  sqlTextLiteral(std::string(1, r.zone)) + ");";
        script += kLineEnd;
    }
    return script;
}

std::string loginMessage(const Catalogue& catalogue, std::string_view prog) {
    std::string message = catalogue.message;
    // A prog that is not a number counts as version 0, so that client is offered any new version
    // above 0.
    if (catalogue.newVersion && catalogue.newVersion->version > number<int>(prog).value_or(0)) {
        if (!message.empty())
            message += "\r\n";
        message += newVersionMessage(catalogue.newVersion->version);
    }
    return message;
}

void checkRepliesFit(const Catalogue& catalogue) {
    // The client runs a script only up to its first zero byte and reads the
    // message only up to one, so neither may hold one.
    const auto hasZero = [](const std::string& text) {
        return text.find('\0') != std::string::npos;
    };
    for (const auto& p : catalogue.programmes) {
        const std::string line = programmeInsert(p);
        // Two line ends are counted: the one that opens the script and the one after the line.
        // This keeps every programme listable alone; otherwise loginScript would stop before it at
        // every login and never list anything after it.
        if (kLineEnd.size() * 2 + line.size() > kMaxPayload) {
            throw CatalogueError("programme " + std::to_string(p.key) +
                                 ": its line of the login listing is longer than one reply can "
                                 "carry (" +
                                 std::to_string(kMaxPayload) + " bytes)");
        }
        if (hasZero(line))
            throw CatalogueError("programmes.tsv: a zero byte in a programme's fields");
    }
    for (const auto& p : catalogue.programmes) {
        // TAB programmes are measured by the items script they are sent as, the others by their
        // stored content; only the script is searched for zero bytes, not content.
        const bool tab = p.types == "TAB";
        const std::string script = tab ? itemsScript(p) : std::string();
        const size_t size = tab ? script.size() : p.content.size();
        const std::string name = "programme " + std::to_string(p.key);
        if (size > kMaxPayload) {
            throw CatalogueError(name + ": its reply of " + std::to_string(size) +
                                 " bytes is longer than one reply can carry (" +
                                 std::to_string(kMaxPayload) + " bytes)");
        }
        if (hasZero(script))
            throw CatalogueError(name + ": a zero byte in its items");
    }
    // The oldest client version is offered the notice too.
    const std::string message = loginMessage(catalogue, "0");
    if (message.size() > kMaxMessage) {
        throw CatalogueError("message.txt: the login message is longer than the client reads (" +
                             std::to_string(kMaxMessage) + " bytes with the new-version notice)");
    }
    if (hasZero(message))
        throw CatalogueError("message.txt: a zero byte in the message");
}

ServiceReply answer(const Catalogue& catalogue, std::string_view requestName,
                    const RequestParams& params) {
    ServiceReply reply;
    const bool login = requestName == "login";
    if (!login && requestName != "getprogram" && requestName != "sokr" &&
        requestName != "newversion") {
        // Any other name is answered 404, still with a framed empty body.
        reply.status = 404;
        reply.body = frame("", "");
        return reply;
    }
    if (!knownSubscriber(catalogue, params)) {
        // An unknown subscriber gets status 200 with only the message block and an empty payload.
        reply.body = frame(unknownSubscriberMessage(), "");
        return reply;
    }
    if (login) {
        reply.body = frame(loginMessage(catalogue, params.prog),
                           loginScript(catalogue, parseKeys(params.dkey)));
    } else if (requestName == "getprogram") {
        // For getprogram dkey holds a single key; a non-number or an unknown key gives an empty
        // payload rather than an error status.
        const auto key = number<int64_t>(params.dkey);
        const CatalogueProgramme* p = key ? catalogue.find(*key) : nullptr;
        std::string payload;
        if (p)
            payload = p->types == "TAB" ? itemsScript(*p) : p->content;
        reply.body = frame("", payload);
    } else if (requestName == "sokr") {
        reply.body = frame("", sokrScript());
    } else {
        reply.body =
            frame("", catalogue.newVersion ? newVersionSection(*catalogue.newVersion, params.dkey)
                                           : std::string());
    }
    return reply;
}

}  // namespace mirvaly::reference
