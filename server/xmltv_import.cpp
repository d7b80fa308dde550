/*
 * Turns an XMLTV file into a catalogue in two passes. XmltvReader walks the document with
 * QXmlStreamReader and collects channels in the order they are first named, each with its
 * preferred display name and its broadcasts as UTC seconds. CatalogueBuilder then groups each
 * channel's broadcasts into one programme per listing week, with one item per broadcast that
 * carries a Moscow date and time and Windows-1251 text. finish numbers the programmes. Counts of
 * transliterated, replaced, cut and dropped input accumulate in the XmltvImport result and become
 * its warnings.
 */
#include "server/xmltv_import.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <ctime>
#include <map>

#include "common/civil_date.h"
#include "common/text.h"
#include "common/transliteration.h"

namespace mirvaly::reference {
namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;
constexpr int64_t kMoscowOffset = 3 * kHour;
// A broadcast at 03:00 Moscow time belongs to the listing of the day before; from 05:00 on it
// belongs to its own day.
constexpr int64_t kListingDayStart = 5 * kHour;  // earlier broadcasts close the previous day
constexpr size_t kChannelColumn = 100;           // PROGRAM.CHENELID
constexpr size_t kTypeColumn = 50;               // P.TYPES

struct NamedZone {
    const char* name;
    int hours;
};
constexpr NamedZone kNamedZones[] = {{"UTC", 0}, {"GMT", 0}, {"Z", 0}, {"BST", 1}, {"MSK", 3}};

// Rounds toward negative infinity, unlike /: floorDiv(-1, 86400) is -1 where -1 / 86400 is 0.
int64_t floorDiv(int64_t value, int64_t divisor) {
    return (value - ((value % divisor) + divisor) % divisor) / divisor;
}

// No zone means UTC. "+0330" gives 12600 and "-0500" gives -18000; minutes over 59, other lengths
// and unlisted names give nothing, which makes the start time unreadable.
std::optional<int64_t> zoneSeconds(std::string_view zone) {
    if (zone.empty())
        return 0;
    if ((zone[0] == '+' || zone[0] == '-') && zone.size() == 5 &&
        std::all_of(zone.begin() + 1, zone.end(), isDigit)) {
        const int hours = (zone[1] - '0') * 10 + (zone[2] - '0');
        const int minutes = (zone[3] - '0') * 10 + (zone[4] - '0');
        if (minutes > 59)
            return std::nullopt;
        return (zone[0] == '-' ? -1 : 1) * (hours * kHour + minutes * 60);
    }
    for (const NamedZone& z : kNamedZones) {
        if (zone == z.name)
            return z.hours * kHour;
    }
    return std::nullopt;
}

bool isRussian(QStringView lang) {
    // Matches "ru", "RU", "ru-RU" or "ru_RU", but not "rus".
    return lang.compare(u"ru", Qt::CaseInsensitive) == 0 ||
           lang.startsWith(u"ru-", Qt::CaseInsensitive) ||
           lang.startsWith(u"ru_", Qt::CaseInsensitive);
}

// Of several elements of one kind, the first marked Russian, else the first.
class Preferred {
public:
    void offer(const QString& text, QStringView lang) {
        // The first offer is always taken; a later one replaces it only when the held text is not
        // Russian and the new one is. For offers in en, ru, ru the first Russian one stays.
        if (m_set && (m_russian || !isRussian(lang)))
            return;
        m_text = text;
        m_set = true;
        m_russian = isRussian(lang);
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
    bool m_set = false;
    bool m_russian = false;
};

struct Broadcast {
    // UTC seconds, as parseXmltvTime builds them from parseDateText's day numbers.
    int64_t start = 0;  // UTC
    QString title;
    QString desc;
    QString category;
};

struct Channel {
    QString id;
    Preferred name;
    std::vector<Broadcast> broadcasts;
};

class XmltvReader {
public:
    // fromRawData does not copy, so bytes must outlive the reader; m_bytes is declared before
    // m_xml, so it is set before the XML reader is built on it.
    explicit XmltvReader(std::string_view bytes)
        : m_bytes(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))),
          m_xml(m_bytes) {}

    // The channels in the order the file first names them.
    std::vector<Channel> read(size_t& unusable) {
        // A document with no start element passes this test and is left to the hasError test
        // below.
        if (m_xml.readNextStartElement() && m_xml.name() != u"tv") {
            throw XmltvError(
                m_xml.lineNumber(),
                "the root element is <" + m_xml.name().toString().toStdString() + ">, not <tv>");
        }
        // Children of <tv> other than channel and programme are skipped whole.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"channel")
                readChannel();
            else if (m_xml.name() == u"programme")
                readProgramme(unusable);
            else
                m_xml.skipCurrentElement();
        }
        while (!m_xml.atEnd())
            m_xml.readNext();  // what follows the root must be well-formed too
        // An XML error anywhere, including after the root, refuses the whole file with the line
        // where it was found.
        if (m_xml.hasError()) {
            throw XmltvError(m_xml.lineNumber(), m_xml.errorString().toStdString());
        }
        return std::move(m_channels);
    }

private:
    Channel& channel(const QString& id) {
        // A new id gets the next index, so file order is the order of first mention, by a channel
        // element or by a programme's channel attribute.
        const auto [at, added] = m_index.try_emplace(id, m_channels.size());
        if (added)
            m_channels.push_back({id, {}, {}});
        return m_channels[at->second];
    }

    // Text of nested elements is joined in, so markup inside a title does not fail the read.
    QString text() { return m_xml.readElementText(QXmlStreamReader::IncludeChildElements); }
    QString attribute(const char* name) const {
        return m_xml.attributes().value(QLatin1StringView(name)).toString();
    }

    void readChannel() {
        // Several <channel> elements with one id merge into one entry.
        Channel& c = channel(attribute("id"));
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"display-name") {
                const QString lang = attribute("lang");
                c.name.offer(text(), lang);
            } else {
                m_xml.skipCurrentElement();
            }
        }
    }

    void readProgramme(size_t& unusable) {
        const QString id = attribute("channel");
        const auto start = parseXmltvTime(attribute("start").toStdString());
        Preferred title, desc, category;
        // Children are read even when the start time or channel is bad, so the reader leaves the
        // element either way.
        while (m_xml.readNextStartElement()) {
            const QString lang = attribute("lang");
            if (m_xml.name() == u"title")
                title.offer(text(), lang);
            else if (m_xml.name() == u"desc")
                desc.offer(text(), lang);
            else if (m_xml.name() == u"category")
                category.offer(text(), lang);
            else
                m_xml.skipCurrentElement();
        }
        // A programme is unusable when its start cannot be parsed or its channel attribute is
        // blank; the count feeds the warnings.
        if (!start || id.trimmed().isEmpty()) {
            ++unusable;
            return;
        }
        channel(id).broadcasts.push_back({*start, title.text(), desc.text(), category.text()});
    }

    QByteArray m_bytes;
    QXmlStreamReader m_xml;
    std::vector<Channel> m_channels;
    std::map<QString, size_t> m_index;
};

// Turns the channels' broadcasts into programmes, counting what is lost.
class CatalogueBuilder {
public:
    CatalogueBuilder(const XmltvImportOptions& options, XmltvImport& result)
        : m_options(options), m_result(result) {}

    void add(size_t number, Channel& channel) {
        // Channels without broadcasts give no programme and no name conversion.
        if (channel.broadcasts.empty())
            return;
        std::string name = text(channel.name.text());
        // With no display name, the channel's id serves as its name.
        if (name.empty())
            name = text(channel.id);
        cut(name, kChannelColumn);
        // stable_sort keeps file order among broadcasts with the same start.
        std::stable_sort(channel.broadcasts.begin(), channel.broadcasts.end(),
                         [](const Broadcast& a, const Broadcast& b) { return a.start < b.start; });
        for (const Broadcast& b : channel.broadcasts)
            addBroadcast(number, name, b);
    }

    void finish() {
        Catalogue& c = m_result.catalogue;
        // Keys are consecutive from firstKey, or from the current Unix time when it is not
        // positive; map order puts week first, then channel number.
        int64_t key =
            m_options.firstKey > 0 ? m_options.firstKey : static_cast<int64_t>(std::time(nullptr));
        for (auto& [week, programme] : m_programmes) {
            programme.key = key++;
            // COUNTS records the number of items of each programme.
            programme.counts = static_cast<int>(programme.items.size());
            c.programmes.push_back(std::move(programme));
        }
        if (!m_options.subscriber.empty())
            c.subscribers.push_back(m_options.subscriber);
    }

private:
    void addBroadcast(size_t number, const std::string& channel, const Broadcast& b) {
        const int64_t moscow = b.start + kMoscowOffset;
        // day is the listing day number after the 05:00 shift, clock the Moscow time of day
        // without it: start 0 gives moscow 10800, day -1 and clock 10800, so the item reads "3.00"
        // under the previous day.
        const int64_t day = floorDiv(moscow - kListingDayStart, kDay);
        const int64_t clock = moscow - floorDiv(moscow, kDay) * kDay;
        // Broadcasts before the start day are dropped and counted.
        if (m_options.startDay && day < *m_options.startDay) {
            ++m_result.beforeStart;
            return;
        }
        const int64_t weekStart =
            m_options.startDay ? day - (day - *m_options.startDay) % 7 : day - (dayOfWeek(day) - 1);
        CatalogueProgramme& p = programme(weekStart, number, channel);
        CatalogueItem item;
        item.date = dateText(day);
        const int64_t minutes = clock / 60 % 60;
        // Hours are not padded and minutes always take two digits: a clock of 68700 seconds gives
        // "19.05".
        item.time =
            std::to_string(clock / kHour) + (minutes < 10 ? ".0" : ".") + std::to_string(minutes);
        item.name = text(b.title);
        // Without a description the title repeats the name.
        item.title = b.desc.isEmpty() ? item.name : text(b.desc);
        item.type = text(b.category);
        // Only the type is cut to its column; name and title keep their length.
        cut(item.type, kTypeColumn);
        p.items.push_back(std::move(item));
    }

    CatalogueProgramme& programme(int64_t weekStart, size_t number, const std::string& channel) {
        // The key is (week, channel number), so each channel gets one programme per week; the
        // fixed fields are set only when it is created.
        const auto [at, added] = m_programmes.try_emplace({weekStart, number});
        CatalogueProgramme& p = at->second;
        if (added) {
            p.date = dateText(weekStart);
            p.channel = channel;
            p.variant = "R";
            p.category = "XMLTV";
            p.num = static_cast<int>(number);
            p.shiftTime = 0;
            p.types = "TAB";
        }
        return p;
    }

    // One line of Windows-1251: control characters and runs of blanks become
    // one blank, the ends are trimmed.
    std::string text(const QString& unicode) {
        QString line = unicode;
        // Control characters become blanks first so that simplified() folds them with neighbouring
        // whitespace.
        for (QChar& c : line) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = u' ';
        }
        const Cp1251Text converted =
            utf8ToCp1251Transliterated(line.simplified().toUtf8().toStdString());
        m_result.transliterated += converted.transliterated;
        m_result.replaced += converted.replaced;
        return converted.text;
    }

    void cut(std::string& text, size_t column) {
        if (text.size() <= column)
            return;
        // The cut text is trimmed again, so a cut just after a blank leaves no trailing blank.
        text = std::string(trimmed(std::string_view(text).substr(0, column)));
        ++m_result.cutTexts;
    }

    const XmltvImportOptions& m_options;
    XmltvImport& m_result;
    // By week, then by the channel's place in the file.
    std::map<std::pair<int64_t, size_t>, CatalogueProgramme> m_programmes;
};

}  // namespace

// The line number is kept as a field and also prefixed to the message.
XmltvError::XmltvError(int64_t line, const std::string& message)
    : CatalogueError("line " + std::to_string(line) + ": " + message), line(line) {}

std::optional<int64_t> parseXmltvTime(std::string_view text) {
    text = trimmed(text);
    size_t digits = 0;
    while (digits < text.size() && isDigit(text[digits]))
        ++digits;
    // The time must begin with 12 or 14 digits, to the minute or to the second; 13 digits are
    // refused.
    if (digits != 12 && digits != 14)
        return std::nullopt;
    auto field = [&](size_t at, size_t length) {
        int value = 0;
        for (size_t i = at; i < at + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    // Reordered to dd.mm.yyyy so that parseDateText both reads and validates the date.
    const auto date =
        parseDateText(std::string(text.substr(6, 2)) + "." + std::string(text.substr(4, 2)) + "." +
                      std::string(text.substr(0, 4)));
    const int hours = field(8, 2), minutes = field(10, 2),
              seconds = digits == 14 ? field(12, 2) : 0;
    // Whatever follows the digits is the zone, with blanks around it ignored.
    const auto zone = zoneSeconds(trimmed(text.substr(digits)));
    if (!date || !zone || hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    // Local time minus the zone offset gives UTC: 12:00 at "+0300" comes out as 09:00 of the same
    // day.
    return *date * kDay + hours * kHour + minutes * 60 + seconds - *zone;
}

std::vector<std::string> XmltvImport::warnings() const {
    // Only nonzero counts yield a line, in this fixed order.
    const std::pair<size_t, const char*> losses[] = {
        {transliterated, " characters that Windows-1251 lacks were transliterated"},
        {replaced, " characters that Windows-1251 lacks were replaced by '?'"},
        {unusable, " programmes left out: no readable start time or no channel"},
        {beforeStart, " programmes left out: listed before the start day"},
        {cutTexts, " channel names or types cut to the length the client stores"},
    };
    std::vector<std::string> lines;
    for (const auto& [count, what] : losses) {
        if (count > 0)
            lines.push_back(std::to_string(count) + what);
    }
    return lines;
}

XmltvImport importXmltv(std::string_view fileBytes, const XmltvImportOptions& options) {
    XmltvImport result;
    std::vector<Channel> channels = XmltvReader(fileBytes).read(result.unusable);
    CatalogueBuilder builder(options, result);
    // Channels are numbered from 1 in file order; the number becomes the programme's NUM and
    // orders programmes within a week.
    for (size_t i = 0; i < channels.size(); ++i)
        builder.add(i + 1, channels[i]);
    // finish runs after every channel is added, since it numbers the programmes in map order.
    builder.finish();
    return result;
}

}  // namespace mirvaly::reference
