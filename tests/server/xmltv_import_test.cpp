/*
 * Tests importXmltv by building XMLTV text with the xmltv and programme helpers and checking the
 * catalogue it returns. The import is expected to group items by channel and week into TAB
 * programmes, and to read times as Moscow time, where broadcasts before 05:00 belong to the
 * previous day. It must also turn texts into the catalogue's cp form, count texts it had to alter,
 * cut or drop, and refuse malformed files with the line of the fault. Further tests cover
 * parseXmltvTime on its own and a round trip through writeXmltv from viewer grid rows.
 */
#include "server/xmltv_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/civil_date.h"
#include "common/codec.h"
#include "output/clean_and_shift.h"
#include "output/xmltv_writer.h"
#include "server/generator.h"

namespace mirvaly::reference {
namespace {

std::string xmltv(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
           "<tv>\n" +
           body + "</tv>\n";
}

// The start and channel attributes and the inner text go in unescaped.
std::string programme(const char* start, const char* channel, const std::string& inner) {
    return std::string("<programme start=\"") + start + "\" channel=\"" + channel + "\">" + inner +
           "</programme>\n";
}

XmltvImportOptions keysFrom(int64_t key) {
    XmltvImportOptions o;
    o.firstKey = key;
    return o;
}

// Date, time, full title, type, short title (UTF-8) of an imported item.
struct Item {
    std::string date, time, title, type, name;
};

// Expectations are written in UTF-8 and converted with cp before comparing. anons must always be
// empty.
void expectItems(const CatalogueProgramme& p, const std::vector<Item>& expected) {
    ASSERT_EQ(p.items.size(), expected.size()) << p.key;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(std::to_string(p.key) + " item " + std::to_string(i));
        EXPECT_EQ(p.items[i].date, expected[i].date);
        EXPECT_EQ(p.items[i].time, expected[i].time);
        EXPECT_EQ(p.items[i].title, cp(expected[i].title));
        EXPECT_EQ(p.items[i].type, cp(expected[i].type));
        EXPECT_EQ(p.items[i].name, cp(expected[i].name));
        EXPECT_EQ(p.items[i].anons, "");
    }
}

// The Russian display-name is chosen over the English one. Without a Russian name, the first one
// is used. quiet.ru has no programmes, so the import yields four programmes, not six.
TEST(XmltvImport, OneProgrammePerChannelAndWeekAtMoscowTime) {
    const std::string file = xmltv(
        "<channel id=\"1tv.ru\"><display-name lang=\"en\">Channel One</display-name>"
        "<display-name lang=\"ru\">Первый канал</display-name><icon src=\"x.png\"/></channel>\n"
        "<channel id=\"bbc.world\"><display-name>BBC World News</display-name>"
        "<display-name lang=\"de\">BBC Welt</display-name></channel>\n"
        "<channel id=\"quiet.ru\"><display-name lang=\"ru\">Тихий</display-name></channel>\n" +
        // Out of order in the file; broadcast order in the catalogue.
        programme("20261214050000 +0300", "1tv.ru", "<title lang=\"ru\">Доброе утро</title>") +
        programme("20261213233000 +0300", "1tv.ru",
                  "<title lang=\"en\">Evening</title><title lang=\"ru\">Вечер</title>"
                  "<title lang=\"ru\">Ещё вечер</title>"
                  "<desc lang=\"en\">Talk</desc><desc lang=\"ru\">Вечернее шоу &amp; гости</desc>"
                  "<category lang=\"en\">Talk</category><category lang=\"ru\">Ток-шоу</category>"
                  "<category lang=\"ru\">Развлечения</category>") +
        programme("20261214013000 +0300", "1tv.ru",
                  "<title>Х/ф \"Ночь\"</title><category>Movie</category>"
                  "<category>Drama</category>") +
        programme("20261214020000 +0000", "bbc.world", "<title>World News</title>") +
        programme("20261214015959 +0000", "bbc.world", "<title>Newsday</title>") +
        programme("20261207080000 +0100", "bbc.world",
                  "<title>  Hard\n   Talk\t</title><sub-title>x</sub-title>"));
    const XmltvImport result = importXmltv(file, keysFrom(1800000000));
    const auto& programmes = result.catalogue.programmes;
    // From the first week, channel one and BBC. From the next week, channel one and BBC again. num
    // is the channel's number, 1 or 2 in both weeks.
    ASSERT_EQ(programmes.size(), 4u);

    const CatalogueProgramme& one = programmes[0];
    EXPECT_EQ(one.key, 1800000000);
    EXPECT_EQ(one.date, "07.12.2026");
    EXPECT_EQ(one.channel, cp("Первый канал"));
    EXPECT_EQ(one.variant, "R");
    EXPECT_EQ(one.subvariant, "");
    EXPECT_EQ(one.category, "XMLTV");
    EXPECT_EQ(one.num, 1);
    EXPECT_EQ(one.shiftTime, 0);
    EXPECT_EQ(one.counts, 2);
    EXPECT_EQ(one.types, "TAB");
    // Before 05:00 a broadcast belongs to the previous day's listing.
    expectItems(one, {
                         {"13.12.2026", "23.30", "Вечернее шоу & гости", "Ток-шоу", "Вечер"},
                         {"13.12.2026", "1.30", "Х/ф \"Ночь\"", "Movie", "Х/ф \"Ночь\""},
                     });

    const CatalogueProgramme& bbc = programmes[1];
    EXPECT_EQ(bbc.key, 1800000001);
    EXPECT_EQ(bbc.date, "07.12.2026");
    EXPECT_EQ(bbc.channel, "BBC World News");
    EXPECT_EQ(bbc.num, 2);
    // 08:00 at +0100 is 10:00 in Moscow. 01:59:59 UTC is 04:59:59 in Moscow, which is before
    // 05:00, so it goes to the day before at "4.59" with the seconds dropped. Hard Talk's
    // whitespace is collapsed to single spaces.
    expectItems(bbc, {
                         {"07.12.2026", "10.00", "Hard Talk", "", "Hard Talk"},
                         {"13.12.2026", "4.59", "Newsday", "", "Newsday"},
                     });

    // From 05:00 on the Monday, the next week.
    EXPECT_EQ(programmes[2].key, 1800000002);
    EXPECT_EQ(programmes[2].date, "14.12.2026");
    EXPECT_EQ(programmes[2].channel, cp("Первый канал"));
    expectItems(programmes[2], {{"14.12.2026", "5.00", "Доброе утро", "", "Доброе утро"}});
    EXPECT_EQ(programmes[3].key, 1800000003);
    EXPECT_EQ(programmes[3].date, "14.12.2026");
    EXPECT_EQ(programmes[3].num, 2);
    // 02:00 UTC is exactly 05:00 in Moscow, so it opens the next week.
    expectItems(programmes[3], {{"14.12.2026", "5.00", "World News", "", "World News"}});
    EXPECT_TRUE(result.warnings().empty());
    EXPECT_TRUE(result.catalogue.subscribers.empty());
}

TEST(XmltvImport, StartDayBeginsTheWeeksAndLeavesEarlierDaysOut) {
    std::string body;
    for (const char* start :
         {"20261208120000 +0300", "20261209043000 +0300", "20261209120000 +0300",
          "20261215235900 +0300", "20261216120000 +0300"}) {
        body += programme(start, "a.b", "<title>x</title>");
    }
    XmltvImportOptions o = keysFrom(1800000000);
    // Weeks now start on the Wednesday. 12:00 on the Tuesday and 04:30 on the Wednesday, which
    // still belongs to the Tuesday, are both left out, and beforeStart counts them as 2.
    o.startDay = parseDateText("09.12.2026");  // a Wednesday
    o.subscriber = cp("подписчик");
    const XmltvImport result = importXmltv(xmltv(body), o);
    ASSERT_EQ(result.catalogue.programmes.size(), 2u);
    EXPECT_EQ(result.catalogue.programmes[0].date, "09.12.2026");
    EXPECT_EQ(result.catalogue.programmes[0].channel, "a.b");  // no <channel>: its id
    EXPECT_EQ(result.catalogue.programmes[0].items.size(), 2u);
    EXPECT_EQ(result.catalogue.programmes[1].date, "16.12.2026");
    EXPECT_EQ(result.beforeStart, 2u);
    // The subscriber option becomes the catalogue's only subscriber.
    EXPECT_EQ(result.catalogue.subscribers, std::vector<std::string>{cp("подписчик")});
    EXPECT_EQ(result.warnings(),
              std::vector<std::string>{"2 programmes left out: listed before the start day"});
}

// Four programmes are unusable: the start missing its minutes, the "+03" zone, the missing start
// and the missing channel. Only one programme remains.
TEST(XmltvImport, TextsTheCodePageCannotHoldAndLongTextsAreCounted) {
    const std::string longType(60, 'T');
    const std::string longName = "Канал " + std::string(120, 'x');
    const XmltvImport result = importXmltv(
        xmltv("<channel id=\"a.b\"><display-name>" + longName + "</display-name></channel>" +
              programme("20261207120000 +0300", "a.b",
                        "<title>Café Ωμέγα</title><category>" + longType + "</category>") +
              programme("2026120712 +0300", "a.b", "<title>no minutes</title>") +
              programme("20261207120000 +03", "a.b", "<title>bad zone</title>") +
              "<programme channel=\"a.b\"><title>no start</title></programme>\n"
              "<programme start=\"20261207120000\"><title>no channel</title></programme>\n"),
        keysFrom(1800000000));
    ASSERT_EQ(result.catalogue.programmes.size(), 1u);
    const CatalogueProgramme& p = result.catalogue.programmes[0];
    // The channel name is cut to 100 bytes in cp form, and the category to 50. These two cuts make
    // cutTexts 2.
    EXPECT_EQ(p.channel, cp("Канал ") + std::string(100 - cp("Канал ").size(), 'x'));
    ASSERT_EQ(p.items.size(), 1u);
    // é becomes e, which counts as one transliteration. Each of the five Greek letters becomes
    // "?", which makes replaced 5.
    EXPECT_EQ(p.items[0].name, "Cafe ?????");
    EXPECT_EQ(p.items[0].type, std::string(50, 'T'));
    EXPECT_EQ(result.transliterated, 1u);
    EXPECT_EQ(result.replaced, 5u);
    EXPECT_EQ(result.unusable, 4u);
    EXPECT_EQ(result.cutTexts, 2u);
    EXPECT_EQ(result.warnings().size(), 4u);
}

TEST(XmltvImport, EncodingsTheDeclarationNames) {
    const std::string body = cp("<title>Новости</title>");
    // The declaration names windows-1251, and the body is written with cp. The short title must
    // come out unchanged as cp("Новости").
    const std::string file = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<tv>" +
                             programme("20261207120000 +0300", "a.b", body) + "</tv>";
    const XmltvImport result = importXmltv(file, keysFrom(1800000000));
    ASSERT_EQ(result.catalogue.programmes.size(), 1u);
    EXPECT_EQ(result.catalogue.programmes[0].items.at(0).name, cp("Новости"));
}

TEST(XmltvImport, FilesThatAreNotWellFormedXmltvAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        std::string file;
        int64_t line;
        const char* message;  // part of what the refusal says
    };
    const Case cases[] = {
        {"tags that do not match",
         xmltv("<programme start=\"20261207120000\" channel=\"a.b\">\n<title>x</desc>\n"
               "</programme>\n"),
         5, "tag mismatch"},
        {"cut off", xmltv("<programme start=\"20261207120000\" channel=\"a.b\">").substr(0, 90), 4,
         "Premature end of document"},
        {"an unescaped ampersand", xmltv("\n\n<channel id=\"a & b\"/>\n"), 6, ""},
        {"empty", "", 1, "Premature end of document"},
        {"not XML", "programme;start;title\n", 1, ""},
        {"two roots", xmltv("") + "<tv/>\n", 5, "Extra content"},
        {"another root", "<?xml version=\"1.0\"?>\n\n<html><body/></html>", 3, "not <tv>"},
    };
    // Each case must throw XmltvError, whose line equals the expected one and whose text starts
    // with "line N: ".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            importXmltv(c.file);
            ADD_FAILURE() << "accepted";
        } catch (const XmltvError& e) {
            EXPECT_EQ(e.line, c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
                << e.what();
        }
    }
}

TEST(XmltvImport, Times) {
    // parseDateText's day count times 86400 gives the UTC seconds at that day's midnight.
    const int64_t day = 86400LL * *parseDateText("07.12.2026");
    // A zone offset is subtracted: 12:00 at +0300 gives 09:00 UTC, and at -0230 gives 14:30. A
    // time with no zone is taken as UTC, and twelve digits without seconds are accepted. BST and
    // MSK are known, but CET is refused. Ten or thirteen digits, month 13, hour 24, minute 60,
    // "+03", "+0360", trailing text and the empty string all give nullopt.
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"20261207120000 +0300", day + 9 * 3600},
        {"20261207120000 -0230", day + 14 * 3600 + 30 * 60},
        {"20261207120000", day + 12 * 3600},
        {"202612071200", day + 12 * 3600},
        {"20261207120030 UTC", day + 12 * 3600 + 30},
        {"20261207120000 GMT", day + 12 * 3600},
        {"20261207120000 BST", day + 11 * 3600},
        {"20261207120000 MSK", day + 9 * 3600},
        {"20261207120000+0300", day + 9 * 3600},
        {" 20261207120000  +0300 ", day + 9 * 3600},
        {"20261207000000 +1400", day - 14 * 3600},
        {"2026120712", std::nullopt},
        {"2026120712000", std::nullopt},
        {"20261307120000 +0300", std::nullopt},
        {"20261231240000 +0300", std::nullopt},
        {"20261207126000 +0300", std::nullopt},
        {"20261207120000 +03", std::nullopt},
        {"20261207120000 +0360", std::nullopt},
        {"20261207120000 CET", std::nullopt},
        {"20261207120000 +0300 x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseXmltvTime(text), expected) << text;
}

// The rows the viewer shows for each "R" programme of a generated week, glued
// into one document, written as XMLTV and imported again: the same items on
// the same days, at the same times (in the service's "h.mm"), with the same
// titles and types. Two of the channels' times were shifted at loading.
TEST(XmltvImport, RoundTripFromTheDocumentGrid) {
    // extras off leaves only the "R" programmes, one per channel.
    GeneratorOptions o;
    o.channels = 5;
    o.itemsPerDay = 30;
    o.startYear = 2026, o.startMonth = 12, o.startDay = 7;
    o.extras = false;
    const Catalogue generated = generateCatalogue(o);

    GridRows rows;
    XmltvZones zones;
    for (const CatalogueProgramme& p : generated.programmes) {
        const int shift = p.shiftTime.value_or(0);
        // The writer is given each channel's shift, so it can take the shift back out when it
        // writes the times.
        zones.channelShifts[p.channel] = shift;
        // A header row carries the programme's date and channel, item rows carry the times shifted
        // as the viewer shows them, and an empty row ends the programme.
        rows.push_back({"", p.date, "", p.channel, "", "", ""});
        for (const CatalogueItem& i : p.items) {
            const std::string number = std::to_string(rows.size() + 1);
            rows.push_back({number, i.date, CleanAndShiftText(i.time, shift, 0, '.'), i.title,
                            i.type, i.name, p.channel});
        }
        rows.push_back({});
    }
    const XmltvExport written = writeXmltv(rows, zones);
    ASSERT_EQ(written.unreadableRows, 0);

    const XmltvImport imported = importXmltv(written.xml, keysFrom(1800000000));
    EXPECT_TRUE(imported.warnings().empty());
    ASSERT_EQ(imported.catalogue.programmes.size(), generated.programmes.size());
    for (size_t k = 0; k < generated.programmes.size(); ++k) {
        const CatalogueProgramme& before = generated.programmes[k];
        const CatalogueProgramme& after = imported.catalogue.programmes[k];
        SCOPED_TRACE(cp1251ToUtf8(before.channel));
        // Only the channels from index 3 on have a non-zero shift, so both shifted and unshifted
        // channels are covered.
        EXPECT_EQ(before.shiftTime.value_or(0) != 0, k >= 3);
        EXPECT_EQ(after.channel, before.channel);
        EXPECT_EQ(after.date, before.date);
        ASSERT_EQ(after.items.size(), before.items.size());
        for (size_t i = 0; i < before.items.size(); ++i) {
            EXPECT_EQ(after.items[i].date, before.items[i].date) << i;
            // Imported times are the unshifted ones, normalized the same way with a zero shift.
            EXPECT_EQ(after.items[i].time, CleanAndShiftText(before.items[i].time, 0, 0, '.')) << i;
            EXPECT_EQ(after.items[i].title, before.items[i].title) << i;
            EXPECT_EQ(after.items[i].type, before.items[i].type) << i;
            EXPECT_EQ(after.items[i].name, before.items[i].name) << i;
        }
    }
}

}  // namespace
}  // namespace mirvaly::reference
