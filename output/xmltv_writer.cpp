/*
 * Turns grid rows into an XMLTV document. BroadcastReader reads each numbered row's date and time
 * into a UTC moment plus the zone of its shift. It gives each item the start of the next item of
 * its channel as its stop, and counts the rows it cannot read or title. channelIds gives each
 * channel with a titled programme a distinct id, and writeXmltv writes the channels and then the
 * titled programmes, in row order, through QXmlStreamWriter.
 */
#include "output/xmltv_writer.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

#include <cstdio>
#include <optional>
#include <set>
#include <utility>

#include "common/civil_date.h"
#include "common/codec.h"
#include "common/text.h"
#include "common/transliteration.h"
#include "common/user_prompts.h"

namespace mirvaly {
namespace {

constexpr int kMoscowZone = 3;  // hours ahead of UTC
constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;

// The remainder falls in 0..divisor-1 for negative values too: floorMod(-1800, 86400) is 84600,
// where % alone would give -1800.
int floorMod(int64_t value, int64_t divisor) {
    return static_cast<int>(((value % divisor) + divisor) % divisor);
}

// Seconds after the midnight of the row's date, as the time cell reads.
std::optional<int64_t> readClock(std::string_view cell) {
    const std::string_view t = trimmed(cell);
    size_t at = 0;
    auto digits = [&](size_t count) -> std::optional<int> {
        int value = 0;
        for (size_t i = 0; i < count; ++i, ++at) {
            if (at >= t.size() || !isDigit(t[at]))
                return std::nullopt;
            value = value * 10 + (t[at] - '0');
        }
        return value;
    };
    // One or two hour digits: "9.05" reads 9 hours and "21:30" reads 21. Hours up to 29 pass, so
    // "25.30" is taken as 91800 seconds.
    const size_t hourDigits = t.size() > 1 && isDigit(t[1]) ? 2 : 1;
    const auto hours = digits(hourDigits);
    if (!hours || at >= t.size() || (t[at] != '.' && t[at] != ':'))
        return std::nullopt;
    const char separator = t[at++];
    const auto minutes = digits(2);
    std::optional<int> seconds = 0;
    // Seconds are read only after a colon time, as in "21:30:15"; "21.30.15" leaves text after the
    // minutes and is refused.
    if (separator == ':' && at < t.size() && t[at] == ':') {
        ++at;
        seconds = digits(2);
    }
    if (!minutes || !seconds || at != t.size() || *hours > 29 || *minutes > 59 || *seconds > 59)
        return std::nullopt;
    return *hours * kHour + *minutes * 60 + *seconds;
}

// The zone of a row whose times were shifted by `shift` hours from Moscow
// time, kept within -11..+12 (any zone 24 hours apart reads the same clock).
int zoneOf(int shift) {
    // Moscow is UTC+3, so shift 0 gives zone 3, shift 9 gives 12, and shift 10 gives 13, which
    // wraps to -11.
    return floorMod(kMoscowZone + shift + 11, 24) - 11;
}

// A cell as XMLTV text: control bytes become blanks (element content holds
// no line breaks), the byte the code page leaves undefined becomes '?', and
// blanks and no-break spaces go from the ends (readers take a title of no-break
// spaces for an empty one).
std::string cleanText(std::string_view cell) {
    std::string text(cell);
    for (char& c : text) {
        if (isBlank(c))
            c = ' ';
        else if (static_cast<unsigned char>(c) == 0x98)
            c = '?';
    }
    const auto isSpace = [](char c) { return c == ' ' || static_cast<unsigned char>(c) == 0xA0; };
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

QString unicode(std::string_view cp1251) {
    const std::string utf8 = cp1251ToUtf8(cp1251);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// "YYYYMMDDhhmmss +hhmm" of a moment shown in a zone.
QString xmltvTime(int64_t utc, int zone) {
    // floorMod splits the local seconds into days and a time of day in 0..86399, even before 1970;
    // utc 0 in zone 3 gives the time 030000 and "+0300".
    const int64_t local = utc + zone * kHour;
    const int64_t days = (local - floorMod(local, kDay)) / kDay;
    const CivilDate date = civilFromDays(days);
    const int seconds = floorMod(local, kDay);
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d %c%02d00", date.year, date.month,
                  date.day, seconds / 3600, seconds / 60 % 60, seconds % 60, zone < 0 ? '-' : '+',
                  zone < 0 ? -zone : zone);
    return QString::fromLatin1(text);
}

struct Broadcast {
    std::string channel;
    int64_t utc = 0;
    int zone = 0;
    std::string title;  // empty: an untitled row, which only ends the item before it
    std::string desc;
    std::string category;
    std::optional<int64_t> stop;
};

class BroadcastReader {
public:
    explicit BroadcastReader(const XmltvZones& zones) : m_zones(zones) {}

    // Rows with an empty number cell are not read at all and are counted neither as unreadable nor
    // as untitled; stops are set only after every row is read.
    void read(const GridRows& rows) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!trimmed(rows[i][kColNumber]).empty())
                readItem(i, rows[i]);
        }
        setStops();
    }

    std::vector<Broadcast> broadcasts;
    int unreadable = 0;
    int untitled = 0;

private:
    void readItem(size_t index, const GridRow& row) {
        const auto date = parseDateText(trimmed(row[kColDate]));
        const auto clock = readClock(row[kColTime]);
        if (!date || !clock) {
            ++unreadable;
            return;
        }
        Broadcast b;
        b.channel = std::string(trimmed(row[kColChannel]));
        const int shift = m_zones.shiftOf(index, b.channel);
        b.zone = zoneOf(shift);
        // The clock reads Moscow time moved by the shift and wrapped at
        // midnight; the day is counted in Moscow time, where the programme's
        // date belongs, so a shifted first item that wrapped lands right.
        int64_t moscow = *clock / kDay * kDay + floorMod(*clock % kDay - shift * kHour, kDay);
        // The last Moscow time of the same channel and date, created empty on first use. An
        // earlier time is taken as the next day, so 23:00 followed by 00:30 reads the second as
        // 88200.
        std::optional<int64_t>& previous = m_lastTime[{b.channel, *date}];
        while (previous && moscow < *previous)
            moscow += kDay;
        previous = moscow;
        // The date, counted in days, times kDay, plus the Moscow time, less three hours, is the
        // UTC moment.
        b.utc = *date * kDay + moscow - kMoscowZone * kHour;

        b.title = cleanText(row[kColShortTitle]);
        const std::string fullTitle = cleanText(row[kColFullTitle]);
        b.category = cleanText(row[kColType]);
        // A missing short title is taken from the full title, then from the type. The full title
        // goes to desc only when it differs from the title used.
        if (b.title.empty())
            b.title = !fullTitle.empty() ? fullTitle : b.category;
        // Untitled rows stay in the list so that setStops can end the item before them, but they
        // get no programme element.
        if (b.title.empty())
            ++untitled;
        else if (fullTitle != b.title)
            b.desc = fullTitle;
        broadcasts.push_back(std::move(b));
    }

    // Each item ends where the next item of its channel begins.
    void setStops() {
        std::map<std::string, int64_t> nextStart;
        // Walking from the end, nextStart holds the start of the following item of each channel;
        // an item whose follower does not start later gets no stop.
        for (auto b = broadcasts.rbegin(); b != broadcasts.rend(); ++b) {
            const auto next = nextStart.find(b->channel);
            if (next != nextStart.end() && next->second > b->utc)
                b->stop = next->second;
            nextStart[b->channel] = b->utc;
        }
    }

    const XmltvZones& m_zones;
    std::map<std::pair<std::string, int64_t>, std::optional<int64_t>> m_lastTime;
};

// Channel ids in the order the channels first have a programme.
std::map<std::string, std::string> channelIds(const std::vector<Broadcast>& broadcasts,
                                              std::vector<std::string>& order) {
    std::map<std::string, std::string> ids;
    std::set<std::string> used;
    for (const Broadcast& b : broadcasts) {
        // Channels met only in untitled rows get no id and no channel element.
        if (b.title.empty() || ids.count(b.channel))
            continue;
        const std::string base = xmltvChannelId(b.channel);
        std::string id = base;
        // Channels whose names give the same base id get base, base.2, base.3 and so on, in the
        // order they are met.
        for (int n = 2; used.count(id); ++n)
            id = base + "." + std::to_string(n);
        used.insert(id);
        ids[b.channel] = id;
        order.push_back(b.channel);
    }
    return ids;
}

void writeText(QXmlStreamWriter& xml, const char* element, const std::string& text) {
    xml.writeStartElement(QString::fromLatin1(element));
    xml.writeAttribute(QStringLiteral("lang"), QStringLiteral("ru"));
    xml.writeCharacters(unicode(text));
    xml.writeEndElement();
}

}  // namespace

XmltvZones XmltvZones::shiftedBy(int hours) {
    XmltvZones zones;
    zones.shift = hours;
    return zones;
}

// A shift listed for the row wins, then the channel's shift, then the common one; a rowShifts
// shorter than the rows leaves the later rows to the other two.
int XmltvZones::shiftOf(size_t row, std::string_view channel) const {
    if (rowShifts.size() > row)
        return rowShifts[row];
    const auto byChannel = channelShifts.find(std::string(channel));
    return byChannel != channelShifts.end() ? byChannel->second : shift;
}

std::string XmltvExport::warning() const {
    std::string text;
    if (unreadableRows > 0) {
        text += cp("Пропущено строк, в которых не удалось прочитать дату или время: ") +
                std::to_string(unreadableRows) + ".";
    }
    if (untitledRows > 0) {
        text += (text.empty() ? "" : "\n") + cp("Пропущено строк без названия: ") +
                std::to_string(untitledRows) + ".";
    }
    return text;
}

std::string xmltvChannelId(std::string_view channelName) {
    const std::string roman = romanized1251(channelName);
    std::string id;
    int words = 0;
    // Words are runs of digits and lowercase Latin letters in the romanized name, joined by dots;
    // every other character only separates them, so "abc def" gives "abc.def".
    for (size_t at = 0; at < roman.size();) {
        const auto isWordChar = [](char c) { return isDigit(c) || (c >= 'a' && c <= 'z'); };
        if (!isWordChar(roman[at])) {
            ++at;
            continue;
        }
        id += words++ > 0 ? "." : "";
        while (at < roman.size() && isWordChar(roman[at]))
            id += roman[at++];
    }
    if (words == 0)
        return "unnamed.channel";
    // A single word gets ".ru" added, so "abc" gives "abc.ru"; a name with no word at all gives
    // "unnamed.channel".
    return words == 1 ? id + ".ru" : id;
}

XmltvExport writeXmltv(const GridRows& rows, const XmltvZones& zones) {
    BroadcastReader reader(zones);
    reader.read(rows);
    std::vector<std::string> channelOrder;
    const auto ids = channelIds(reader.broadcasts, channelOrder);

    XmltvExport result;
    result.unreadableRows = reader.unreadable;
    result.untitledRows = reader.untitled;
    result.channels = static_cast<int>(channelOrder.size());

    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE tv SYSTEM \"xmltv.dtd\">"));
    xml.writeStartElement(QStringLiteral("tv"));
    xml.writeAttribute(QStringLiteral("generator-info-name"),
                       QString::fromLatin1(kApplicationTitle));
    for (const std::string& channel : channelOrder) {
        xml.writeStartElement(QStringLiteral("channel"));
        xml.writeAttribute(QStringLiteral("id"), QString::fromStdString(ids.at(channel)));
        writeText(xml, "display-name", channel);
        xml.writeEndElement();
    }
    // Programmes are written in row order, not sorted by time or channel, and each one written is
    // counted.
    for (const Broadcast& b : reader.broadcasts) {
        if (b.title.empty())
            continue;
        xml.writeStartElement(QStringLiteral("programme"));
        xml.writeAttribute(QStringLiteral("start"), xmltvTime(b.utc, b.zone));
        if (b.stop)
            xml.writeAttribute(QStringLiteral("stop"), xmltvTime(*b.stop, b.zone));
        xml.writeAttribute(QStringLiteral("channel"), QString::fromStdString(ids.at(b.channel)));
        writeText(xml, "title", b.title);
        if (!b.desc.empty())
            writeText(xml, "desc", b.desc);
        if (!b.category.empty())
            writeText(xml, "category", b.category);
        xml.writeEndElement();
        ++result.programmes;
    }
    xml.writeEndDocument();
    result.xml.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return result;
}

}  // namespace mirvaly
