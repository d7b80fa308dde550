/*
 * Checks the XMLTV writer on grid rows. Rows whose date and time parse and that have some title
 * become programmes; separators and headings are passed over without being counted. Each channel
 * with a programme gets a unique transliterated id. A programme stops where the next item of its
 * own channel starts, and a time earlier than the one before rolls to the next day. Each time
 * carries an offset of Moscow +0300 plus a shift per row or channel. Output is parsed back by
 * readXmltv and checked by EXPECT_VALID_XMLTV.
 */
#include "output/xmltv_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/codec.h"
#include "tests/support/xmltv_reading.h"

namespace mirvaly {
namespace {

using test::readXmltv;
using test::XmltvFile;
using test::XmltvText;

// Texts are written in the source as UTF-8 and held as Windows-1251.
GridRow item(const char* number, const char* date, const char* time, const char* fullTitle,
             const char* type, const char* shortTitle, const char* channel) {
    // Number, date and time are ASCII and stay as given; only the four texts pass through cp.
    return {number, date, time, cp(fullTitle), cp(type), cp(shortTitle), cp(channel)};
}
GridRow heading(const char* date, const char* text) {
    // A heading has only a date and its text in the full-title column, and the writer passes it
    // over without counting it as unreadable.
    return {"", date, "", cp(text), "", "", ""};
}
// An all-empty row, as the gluing puts between blocks.
const GridRow kSeparator{};

XmltvText ru(const char* utf8) {
    return {cp(utf8), "ru"};
}

// Start, stop, channel id, title, desc, category (UTF-8) of one written
// programme.
struct Expected {
    std::string start, stop, channel;
    std::string title, desc, category;
};

// Fields are compared one by one; an empty desc or category means that element must be absent,
// while there must always be exactly one Russian-language title.
void expectProgrammes(const XmltvFile& file, const std::vector<Expected>& expected) {
    ASSERT_EQ(file.programmes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& p = file.programmes[i];
        const Expected& e = expected[i];
        SCOPED_TRACE("programme " + std::to_string(i) + " " + e.start);
        EXPECT_EQ(p.start, e.start);
        EXPECT_EQ(p.stop, e.stop);
        EXPECT_EQ(p.channel, e.channel);
        EXPECT_EQ(p.titles, std::vector<XmltvText>{ru(e.title.c_str())});
        EXPECT_EQ(p.descs, e.desc.empty() ? std::vector<XmltvText>{}
                                          : std::vector<XmltvText>{ru(e.desc.c_str())});
        EXPECT_EQ(p.categories, e.category.empty()
                                    ? std::vector<XmltvText>{}
                                    : std::vector<XmltvText>{ru(e.category.c_str())});
    }
}

// Two days of two channels as the gluing lays them out: separators, day and
// channel headings, a night that runs past midnight, texts that XML must
// escape, an item without short title and one without type.
GridRows gluedTwoDays() {
    // Titles follow the rows: the short title when present, else the full title. The full title
    // becomes desc only when a short title differs from it, and the type becomes the category.
    return {
        kSeparator,
        heading("07.12.2026", "Понедельник, 7 декабря"),
        kSeparator,
        heading("07.12.2026", "Первый канал"),
        item("4", "07.12.2026", "6.00", "Новости", "Новости", "Новости", "Первый канал"),
        item("5", "07.12.2026", "9:30", "Х/ф \"Война & мир\". 1-я серия", "Х/ф", "\"Война & мир\"",
             "Первый канал"),
        item("6", "07.12.2026", "23.30", "Т/с <След>", "", "", "Первый канал"),
        item("7", "07.12.2026", "00.40", "Ночные новости", "", "Ночные новости", "Первый канал"),
        item("8", "07.12.2026", "1:15:30", "Кино 'Ёлки'", "Х/ф", "", "Первый канал"),
        kSeparator,
        heading("07.12.2026", "НТВ"),
        item("11", "07.12.2026", "06.00", "Сегодня", "Новости", "Сегодня", "НТВ"),
        item("12", "07.12.2026", "08.00", "Утро. Hello, world", "", "Утро", "НТВ"),
        kSeparator,
        heading("08.12.2026", "Вторник, 8 декабря"),
        kSeparator,
        heading("08.12.2026", "Первый канал"),
        item("17", "08.12.2026", "6.00", "Доброе утро", "", "Доброе утро", "Первый канал"),
        item("18", "08.12.2026", "7.00", "Мультфильмы", "М/ф", "Мультфильмы", "Первый канал"),
        GridRow{},
    };
}

TEST(XmltvWriter, GluedDocumentBecomesOneProgrammePerItemInGridOrder) {
    const XmltvExport out = writeXmltv(gluedTwoDays());
    EXPECT_EQ(out.xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_VALID_XMLTV(out.xml);
    const XmltvFile file = readXmltv(out.xml);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.doctype, "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">");
    ASSERT_EQ(file.channels.size(), 2u);
    EXPECT_EQ(file.channels[0].id, "pervyy.kanal");
    EXPECT_EQ(file.channels[0].names, std::vector<XmltvText>{ru("Первый канал")});
    EXPECT_EQ(file.channels[1].id, "ntv.ru");
    EXPECT_EQ(file.channels[1].names, std::vector<XmltvText>{ru("НТВ")});
    // With no zones given, every start and stop carries +0300.
    const std::string d7 = "20261207", d8 = "20261208", msk = " +0300";
    // Each stop is the start of its channel's next item, even across the NTV block and the day
    // heading: 1:15:30 stops at 6.00 on the 8th. A channel's last item has no stop.
    expectProgrammes(
        file,
        {
            {d7 + "060000" + msk, d7 + "093000" + msk, "pervyy.kanal", "Новости", "", "Новости"},
            {d7 + "093000" + msk, d7 + "233000" + msk, "pervyy.kanal", "\"Война & мир\"",
             "Х/ф \"Война & мир\". 1-я серия", "Х/ф"},
            {d7 + "233000" + msk, d8 + "004000" + msk, "pervyy.kanal", "Т/с <След>", "", ""},
            // Past midnight: earlier than the item before, so the next day.
            {d8 + "004000" + msk, d8 + "011530" + msk, "pervyy.kanal", "Ночные новости", "", ""},
            {d8 + "011530" + msk, d8 + "060000" + msk, "pervyy.kanal", "Кино 'Ёлки'", "", "Х/ф"},
            {d7 + "060000" + msk, d7 + "080000" + msk, "ntv.ru", "Сегодня", "", "Новости"},
            {d7 + "080000" + msk, "", "ntv.ru", "Утро", "Утро. Hello, world", ""},
            {d8 + "060000" + msk, d8 + "070000" + msk, "pervyy.kanal", "Доброе утро", "", ""},
            {d8 + "070000" + msk, "", "pervyy.kanal", "Мультфильмы", "", "М/ф"},
        });
    EXPECT_EQ(out.channels, 2);
    // Nine programmes come from the nine items; headings and separators are neither programmes nor
    // unreadable rows.
    EXPECT_EQ(out.programmes, 9);
    EXPECT_EQ(out.unreadableRows, 0);
    EXPECT_EQ(out.warning(), "");
}

// Accepted are hours of one or two digits up to 29, and two-digit minutes after '.' or ':'.
// Seconds are allowed only when both separators are ':'. Surrounding blanks are allowed too. Hours
// 24 to 29 fall on the next date, so 29.59 is 05:59 on the 8th. Anything else drops the row and
// its channel and counts it unreadable.
TEST(XmltvWriter, TimeShapes) {
    struct Case {
        const char* time;
        const char* start;  // nullptr: the row is left out as unreadable
    };
    const Case cases[] = {
        {"9.30", "20261207093000 +0300"},
        {"09.30", "20261207093000 +0300"},
        {"9:30", "20261207093000 +0300"},
        {"09:30", "20261207093000 +0300"},
        {"9:30:15", "20261207093015 +0300"},
        {"09:30:15", "20261207093015 +0300"},
        {" 9.30\t", "20261207093000 +0300"},
        {"0.05", "20261207000500 +0300"},
        {"23:59:59", "20261207235959 +0300"},
        {"24.00", "20261208000000 +0300"},
        {"29.59", "20261208055900 +0300"},
        {"", nullptr},
        {"9", nullptr},
        {"9.3", nullptr},
        {"930", nullptr},
        {"9.300", nullptr},
        {"9.30.00", nullptr},
        {"9.30:15", nullptr},
        {"30.00", nullptr},
        {"9.60", nullptr},
        {"9:30:60", nullptr},
        {"x9.30", nullptr},
        {"9.30 ночь", nullptr},
        {"1.05.08", nullptr},
        {"123.30", nullptr},
        {"-1.30", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const XmltvExport out =
            writeXmltv({item("1", "07.12.2026", c.time, "Новости", "", "", "НТВ")});
        const XmltvFile file = readXmltv(out.xml);
        if (c.start) {
            ASSERT_EQ(file.programmes.size(), 1u);
            EXPECT_EQ(file.programmes[0].start, c.start);
            EXPECT_EQ(out.unreadableRows, 0);
        } else {
            EXPECT_TRUE(file.programmes.empty());
            EXPECT_TRUE(file.channels.empty());
            EXPECT_EQ(out.unreadableRows, 1);
        }
    }
}

TEST(XmltvWriter, ShiftedTimesStateTheReadersZone) {
    // Loaded with SHIFTTIME 2: Moscow 6.00, 21.30 and 23.00 read 8.00, 23.30, 1.00.
    const GridRows shifted = {
        item("1", "07.12.2026", "8.00", "Утро", "", "", "Пятый канал"),
        item("2", "07.12.2026", "23.30", "Кино", "", "", "Пятый канал"),
        item("3", "07.12.2026", "1.00", "Ночь", "", "", "Пятый канал"),
    };
    // shiftedBy(2) gives 3 + 2 = +0500, and 1.00 after 23.30 falls on the 8th, so Кино stops at
    // 01:00 on the 8th.
    XmltvFile file = readXmltv(writeXmltv(shifted, XmltvZones::shiftedBy(2)).xml);
    ASSERT_EQ(file.programmes.size(), 3u);
    EXPECT_EQ(file.programmes[0].start, "20261207080000 +0500");
    EXPECT_EQ(file.programmes[1].start, "20261207233000 +0500");
    EXPECT_EQ(file.programmes[1].stop, "20261208010000 +0500");
    EXPECT_EQ(file.programmes[2].start, "20261208010000 +0500");

    // SHIFTTIME 4 and a listing that begins late: Moscow 21.00 and 23.00 on
    // the 7th read 1.00 and 3.00 beside that date, and are the night to the
    // 8th in the reader's zone, not the early morning of the 7th.
    file = readXmltv(writeXmltv({item("1", "07.12.2026", "1.00", "A", "", "", "Канал"),
                                 item("2", "07.12.2026", "3.00", "B", "", "", "Канал")},
                                XmltvZones::shiftedBy(4))
                         .xml);
    // The offset is 3 + 4 = +0700, and both items are dated the 8th though they are the first of
    // the listing.
    ASSERT_EQ(file.programmes.size(), 2u);
    EXPECT_EQ(file.programmes[0].start, "20261208010000 +0700");
    EXPECT_EQ(file.programmes[1].start, "20261208030000 +0700");

    // West of Moscow, and a shift past a whole day, which reads the same
    // clock as two hours back.
    file = readXmltv(writeXmltv({item("1", "07.12.2026", "5.00", "A", "", "", "Канал")},
                                XmltvZones::shiftedBy(-1))
                         .xml);
    // -1 gives 3 - 1 = +0200, and 5.00 stays on the 7th.
    EXPECT_EQ(file.programmes.at(0).start, "20261207050000 +0200");
    file = readXmltv(writeXmltv({item("1", "07.12.2026", "8.00", "A", "", "", "Канал")},
                                XmltvZones::shiftedBy(22))
                         .xml);
    // 22 gives 3 + 22 = 25 hours, which comes out as +0100, the same as a shift of -2.
    EXPECT_EQ(file.programmes.at(0).start, "20261207080000 +0100");
}

TEST(XmltvWriter, GluedProgrammesKeepTheirOwnZones) {
    const GridRows glued = {
        heading("07.12.2026", "Пятый канал"),
        item("2", "07.12.2026", "8.00", "Утро", "", "", "Пятый канал"),
        heading("07.12.2026", "НТВ"),
        item("4", "07.12.2026", "6.00", "Сегодня", "", "", "НТВ"),
        item("5", "07.12.2026", "7.00", "Сегодня", "", "", "НТВ"),
    };
    XmltvZones zones;
    // Channel shifts are keyed by the Windows-1251 channel name; NTV has no entry and keeps +0300.
    zones.channelShifts[cp("Пятый канал")] = 2;
    XmltvFile file = readXmltv(writeXmltv(glued, zones).xml);
    ASSERT_EQ(file.programmes.size(), 3u);
    EXPECT_EQ(file.programmes[0].start, "20261207080000 +0500");
    EXPECT_EQ(file.programmes[1].start, "20261207060000 +0300");

    // A shift per row decides over the channel's.
    zones.rowShifts = {0, 4, 0, 0, 0};
    // rowShifts is indexed by grid row, headings included, so index 1 is the Пятый канал item. Its
    // 4 gives +0700 over the channel's 2, while the zeros leave NTV at +0300.
    file = readXmltv(writeXmltv(glued, zones).xml);
    ASSERT_EQ(file.programmes.size(), 3u);
    EXPECT_EQ(file.programmes[0].start, "20261207080000 +0700");
    EXPECT_EQ(file.programmes[1].start, "20261207060000 +0300");
}

TEST(XmltvWriter, ChannelIds) {
    // Names are transliterated and lowercased. Blanks and hyphens become single dots, and other
    // marks are dropped. A one-word result gets .ru appended, and a name with nothing left becomes
    // unnamed.channel.
    const std::pair<const char*, const char*> cases[] = {
        {"Первый канал", "pervyy.kanal"},
        {"НТВ", "ntv.ru"},
        {"Муз-ТВ", "muz.tv"},
        {"Россия 1", "rossiya.1"},
        {"ТВ Центр", "tv.tsentr"},
        {"Пятница!", "pyatnitsa.ru"},
        {"2x2", "2x2.ru"},
        {"Щука и Ёж", "shchuka.i.ezh"},
        {"Подъём", "podem.ru"},
        {"Україна", "ukrayina.ru"},
        {"  CNN  International ", "cnn.international"},
        {"№ 5", "5.ru"},
        {"«»", "unnamed.channel"},
        {"", "unnamed.channel"},
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(xmltvChannelId(cp(name)), id) << name;
}

TEST(XmltvWriter, ChannelIdsAreUniqueWithinTheFile) {
    // Distinct names with the same id get .2 and .3 in order of first appearance. Кино+ met again
    // reuses kino.ru.2, and a name differing only in case is a different channel.
    const XmltvExport out = writeXmltv({
        item("1", "07.12.2026", "6.00", "A", "", "", "Кино"),
        item("2", "07.12.2026", "6.00", "A", "", "", "Кино+"),
        item("3", "07.12.2026", "6.00", "A", "", "", "КИНО"),
        item("4", "07.12.2026", "7.00", "A", "", "", "Кино+"),
    });
    EXPECT_VALID_XMLTV(out.xml);
    const XmltvFile file = readXmltv(out.xml);
    ASSERT_EQ(file.channels.size(), 3u);
    EXPECT_EQ(file.channels[0].id, "kino.ru");
    EXPECT_EQ(file.channels[1].id, "kino.ru.2");
    EXPECT_EQ(file.channels[1].names, std::vector<XmltvText>{ru("Кино+")});
    EXPECT_EQ(file.channels[2].id, "kino.ru.3");
    ASSERT_EQ(file.programmes.size(), 4u);
    EXPECT_EQ(file.programmes[3].channel, "kino.ru.2");
    // Programme 1 stops at programme 3, its channel's next item, not at programme 2 of another
    // channel.
    EXPECT_EQ(file.programmes[1].stop, file.programmes[3].start);
}

TEST(XmltvWriter, RowsThatCannotBeReadAreLeftOutAndCounted) {
    // Rows 2, 5 and 6 have an unreadable time or date (a 32nd day, an empty date) and count as
    // unreadable. Row 3 has no text and counts as untitled. Row 4's blanks and no-break spaces
    // count as empty, so its type gives the title.
    const XmltvExport out = writeXmltv({
        item("1", "07.12.2026", "6.00", "Новости", "", "", "НТВ"),
        item("2", "07.12.2026", "6 ч. 30 мин.", "Погода", "", "", "НТВ"),
        item("3", "07.12.2026", "7.00", "", "", "", "НТВ"),
        item("4", "07.12.2026", "8.00", "\u00A0", "Новости", " \u00A0", "НТВ"),
        item("5", "32.12.2026", "9.00", "Кино", "", "", "СТС"),
        item("6", "", "9.00", "Кино", "", "", "СТС"),
    });
    EXPECT_VALID_XMLTV(out.xml);
    const XmltvFile file = readXmltv(out.xml);
    ASSERT_EQ(file.channels.size(), 1u);  // no channel without a programme
    ASSERT_EQ(file.programmes.size(), 2u);
    // The untitled item still ends the one before it.
    EXPECT_EQ(file.programmes[0].stop, "20261207070000 +0300");
    EXPECT_EQ(file.programmes[1].titles, std::vector<XmltvText>{ru("Новости")});
    EXPECT_TRUE(file.programmes[1].descs.empty());
    EXPECT_EQ(out.unreadableRows, 3);
    EXPECT_EQ(out.untitledRows, 1);
    EXPECT_EQ(out.warning(),
              cp("Пропущено строк, в которых не удалось прочитать дату или время: 3.\n"
                 "Пропущено строк без названия: 1."));
}

TEST(XmltvWriter, EveryByteOfTheCodePageComesOutAsValidUtf8) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    GridRow row = item("1", "07.12.2026", "6.00", "", "", "", "НТВ");
    row[kColShortTitle] = "x" + all;
    row[kColFullTitle] = "\xA0line one\r\nline two\t\x01";
    const XmltvExport out = writeXmltv({row});
    EXPECT_VALID_XMLTV(out.xml);
    const XmltvFile file = readXmltv(out.xml);
    ASSERT_EQ(file.programmes.size(), 1u);
    // Bytes 1 to 31 are expected as spaces and every byte from the space upward as itself, in the
    // Windows-1251 form the reading returns.
    std::string expected = "x" + std::string(32, ' ') + all.substr(32);
    // all holds byte b at index b - 1, so after the leading 'x' byte 0x98 sits at 1 + 0x98 - 1 =
    // 0x98.
    expected[1 + 0x98 - 1] = '?';  // the one byte Windows-1251 leaves undefined
    EXPECT_EQ(file.programmes[0].titles.at(0).text, expected);
    // The leading no-break space and the trailing tab and control byte are trimmed, while CR and
    // LF each become a space, giving two between the lines.
    EXPECT_EQ(file.programmes[0].descs.at(0).text, "line one  line two");
}

TEST(XmltvWriter, EmptyDocumentGivesAValidFileWithoutProgrammes) {
    // A separator and a heading alone give no programmes and no channels, yet the file still
    // passes xmllint.
    const XmltvExport out = writeXmltv({GridRow{}, heading("07.12.2026", "НТВ")});
    EXPECT_EQ(out.programmes, 0);
    EXPECT_EQ(test::validateXmltv(out.xml).xmllint.exitCode, 0);
    EXPECT_TRUE(readXmltv(out.xml).channels.empty());
}

}  // namespace
}  // namespace mirvaly
