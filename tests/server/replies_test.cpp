/*
 * Checks the reference service's replies against the client's own protocol code. Identifiers the
 * client encodes must decode back unchanged, and framed payloads must come out of
 * interpretResponse byte for byte. Each request kind, login, getprogram, newversion and sokr, must
 * answer in the form the client expects. Every reply body is read through clientView, which puts a
 * header block in front of it as a real response has. The last checks confirm that catalogues
 * whose replies would not fit, or would carry zero bytes where they are not allowed, are refused.
 */
#include "server/replies.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/codec.h"
#include "service/exchange_protocol.h"

namespace mirvaly::reference {
namespace {

// Each time gives its key through identifierKey, and every id, the empty one and raw non-text
// bytes included, must decode back to itself.
TEST(DecodeIdentifier, InvertsTheClientEncoding) {
    const std::string ids[] = {"demo", "", cp("Абонент-7"), std::string("\x80\xFF\x01\x7F", 4)};
    for (const std::string time : {"1765432100", "1765432107", "1765432199"}) {
        for (const std::string& id : ids) {
            const std::string encoded =
                protocol::encodeIdentifier(id, protocol::identifierKey(time));
            EXPECT_EQ(decodeIdentifier(encoded, time), id) << encoded;
        }
    }
}

TEST(DecodeIdentifier, RefusesMalformedEncodings) {
    for (const char* id : {"194", "195|", "abc|", "194||", "-258|", "256|", "|"}) {
        EXPECT_EQ(decodeIdentifier(id, "1765432100"), std::nullopt) << id;
    }
}

TEST(ParseKeys, SkipsWhatIsNotANumber) {
    EXPECT_EQ(parseKeys(""), (std::set<int64_t>{}));
    // Keys are split on commas, and empty and non-numeric pieces are dropped. "5,3,x,,7" gives the
    // set {3, 5, 7}.
    EXPECT_EQ(parseKeys("5,3,x,,7"), (std::set<int64_t>{3, 5, 7}));
}

// What the client makes of a reply body behind a status line and headers of
// the shortest length the service sends.
protocol::ResponseMeaning clientView(const std::string& body) {
    return protocol::interpretResponse(std::string(206, 'h') + body);
}

TEST(Frame, PayloadSurvivesTheClientsFramingByteForByte) {
    // The payloads include the frame's own opening and closing markers and strings that resemble
    // the message markers. Framing must never take these payload bytes for its delimiters.
    const std::string open(protocol::kReplyOpening), close(protocol::kReplyClosing);
    const std::string payloads[] = {
        "",
        "\r\nINSERT INTO SOKR VALUES (1);\r\n",
        std::string("zero\0bytes\xFF", 11),
        "MsG>not a message<MsG and <MsG again",
        "holds " + close + " and " + open + " itself",
    };
    for (const std::string& payload : payloads) {
        const auto m = clientView(frame("", payload));
        EXPECT_EQ(m.kind, protocol::ResponseMeaning::Kind::Framed);
        EXPECT_EQ(m.message, "");
        EXPECT_EQ(m.reply, payload);
    }
    // A message and a payload are framed together and separated again intact.
    const auto withMessage = clientView(frame(cp("Привет"), "X<MsG"));
    EXPECT_EQ(withMessage.message, cp("Привет"));
    EXPECT_EQ(withMessage.reply, "X<MsG");
}

// A TAB programme with two items. The second item's last field holds an apostrophe, which the
// getprogram script must double.
CatalogueProgramme tabProgramme() {
    CatalogueProgramme p;
    p.key = 1700000100;
    p.date = "07.12.2026";
    p.channel = cp("Первый канал");
    p.variant = "R";
    p.category = cp("Для газет");
    p.num = 1;
    p.shiftTime = 0;
    p.counts = 2;
    p.types = "TAB";
    p.items = {{"07.12.2026", "9.30", cp("Х/ф \"Война и мир\". 1-я серия"), cp("Х/ф"),
                cp("\"Война и мир\". 1-я серия"), ""},
               {"07.12.2026", "21:00", cp("\"ВРЕМЯ\""), "", cp("\"ВРЕМЯ\""), "it's"}};
    return p;
}

// Holds that TAB programme, a TXT programme whose raw content contains CR LF and a zero byte, and
// one subscriber, demo.
Catalogue sampleCatalogue() {
    Catalogue c;
    c.programmes.push_back(tabProgramme());
    CatalogueProgramme text;
    text.key = 1700000200;
    text.date = "08.12.2026";
    text.channel = "NTV";
    text.variant = "A";
    text.types = "TXT";
    text.content = std::string("line 1\r\nline\0 2", 15);
    c.programmes.push_back(text);
    c.subscribers = {"demo"};
    return c;
}

// The default id, demo, is the sample's only subscriber, so requests come from a known subscriber
// unless id is changed.
RequestParams params(const std::string& dkey, const std::string& id = "demo") {
    RequestParams p;
    p.time = "1765432107";
    p.id = protocol::encodeIdentifier(id, 7);
    p.prog = "17";
    p.dkey = dkey;
    return p;
}

// dkey lists the keys the client already holds, separated by commas. A held key is left out of the
// listing, and an unknown key such as 99 is ignored. With both keys held, the reply and the
// message are both empty.
TEST(Answer, LoginListsTheProgrammesNotHeld) {
    const Catalogue c = sampleCatalogue();
    const auto all = clientView(answer(c, "login", params("")).body);
    EXPECT_NE(
        all.reply.find("VALUES (1700000100, '07.12.2026', '" + cp("Первый канал") +
                       "', 'R', NULL, NULL, '" + cp("Для газет") + "', 1, 0, NULL, 2, 'TAB');"),
        std::string::npos)
        << all.reply;
    EXPECT_NE(all.reply.find("VALUES (1700000200, "), std::string::npos);
    const auto rest = clientView(answer(c, "login", params("1700000100,99")).body);
    EXPECT_EQ(rest.reply.find("1700000100"), std::string::npos);
    EXPECT_NE(rest.reply.find("1700000200"), std::string::npos);
    const auto none = clientView(answer(c, "login", params("1700000200,1700000100")).body);
    EXPECT_EQ(none.reply, "");
    EXPECT_EQ(none.message, "");
}

// A catalogue whose listing is longer than one reply (a year of programmes
// for a client that holds none): each login lists whole statements, as many
// as one reply carries, and the client that stores them is given the rest by
// its next logins, every programme once.
TEST(Answer, LoginListsALargeCatalogueOverSeveralReplies) {
    Catalogue c = sampleCatalogue();
    CatalogueProgramme p = c.programmes[1];
    p.channel.assign(100, 'c');
    for (int i = 0; i < 20000; ++i) {
        p.key = 1800000000 + i;
        c.programmes.push_back(p);
    }
    std::set<int64_t> held;
    std::string dkey;
    int logins = 0;
    // Each round passes every key listed so far as dkey, as a client that stored them would, until
    // a login lists nothing.
    for (;; ++logins) {
        const std::string reply = clientView(answer(c, "login", params(dkey)).body).reply;
        if (reply.empty())
            break;
        ASSERT_LE(reply.size(), kMaxPayload);
        // Every reply ends at the end of a statement, never partway through one.
        ASSERT_EQ(reply.substr(reply.size() - 4), ");\r\n");
        for (size_t at = reply.find("VALUES ("); at != std::string::npos;
             at = reply.find("VALUES (", at + 1)) {
            // The 10 characters after "VALUES (" are the key, since every key in this catalogue
            // has 10 digits.
            const int64_t key = std::stoll(reply.substr(at + 8, 10));
            EXPECT_TRUE(held.insert(key).second) << key << " listed twice";
            dkey += (dkey.empty() ? "" : ",") + std::to_string(key);
        }
    }
    EXPECT_EQ(held.size(), c.programmes.size());
    // Three or more logins show that the listing really was split across replies.
    EXPECT_GE(logins, 3);
}

// Every request kind answers a stranger, or an id that does not decode, with the same message and
// an empty script.
TEST(Answer, UnknownSubscriberGetsAMessageAndAnEmptyScript) {
    const Catalogue c = sampleCatalogue();
    for (const char* request : {"login", "getprogram", "sokr"}) {
        const auto m = clientView(answer(c, request, params("1700000100", "stranger")).body);
        EXPECT_EQ(m.message, unknownSubscriberMessage()) << request;
        EXPECT_EQ(m.reply, "") << request;
    }
    RequestParams garbled = params("");
    garbled.id = "1|";
    EXPECT_EQ(clientView(answer(c, "login", garbled).body).message, unknownSubscriberMessage());
}

// The catalogue announces version 18. A client at 17 gets a NewVersion reply whose message holds
// both the catalogue message and the announcement. A client already at 18 gets an ordinary framed
// reply with the message alone.
TEST(Answer, LoginAnnouncesOnlyANewerVersion) {
    Catalogue c = sampleCatalogue();
    c.message = cp("Плановые работы в воскресенье.");
    c.newVersion = NewVersion{18, "EXE", 2};
    const auto older = clientView(answer(c, "login", params("")).body);
    EXPECT_EQ(older.kind, protocol::ResponseMeaning::Kind::NewVersion);
    EXPECT_NE(older.message.find(c.message), std::string::npos);
    EXPECT_NE(older.message.find(cp("Вышла новая версия")), std::string::npos);

    RequestParams current = params("");
    current.prog = "18";
    const auto same = clientView(answer(c, "login", current).body);
    EXPECT_EQ(same.kind, protocol::ResponseMeaning::Kind::Framed);
    EXPECT_EQ(same.message, c.message);
}

// Each item becomes one INSERT INTO P, led by CR LF, with double quotes kept and the apostrophe
// doubled. TXT content is sent unchanged. Keys that name no programme get an empty reply.
TEST(Answer, GetprogramGivesItemsAsAScriptAndContentAsItIs) {
    const Catalogue c = sampleCatalogue();
    const auto tab = clientView(answer(c, "getprogram", params("1700000100")).body);
    const std::string head =
        "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (";
    EXPECT_EQ(tab.reply, "\r\n" + head + "1700000100, '07.12.2026', '9.30', '" +
                             cp("Х/ф \"Война и мир\". 1-я серия") + "', '" + cp("Х/ф") + "', '" +
                             cp("\"Война и мир\". 1-я серия") + "', '');\r\n" + head +
                             "1700000100, '07.12.2026', '21:00', '" + cp("\"ВРЕМЯ\"") + "', '', '" +
                             cp("\"ВРЕМЯ\"") + "', 'it''s');\r\n");
    const auto text = clientView(answer(c, "getprogram", params("1700000200")).body);
    EXPECT_EQ(text.reply, c.programmes[1].content);
    for (const char* key : {"1", "", "abc"}) {
        EXPECT_EQ(clientView(answer(c, "getprogram", params(key)).body).reply, "") << key;
    }
}

// The cases show 3-byte sections, with dkey as the byte offset. 0 gives ABC, 3 gives DE and the
// zero byte, 6 gives G, and 7, anything beyond, or a non-number gives nothing.
TEST(Answer, NewversionSendsSectionsFromTheOffset) {
    Catalogue c = sampleCatalogue();
    c.newVersion = NewVersion{18, std::string("ABCDE\0G", 7), 3};
    struct Case {
        std::string dkey, section;
    };
    const Case cases[] = {
        {"0", "ABC"}, {"3", std::string("DE\0", 3)}, {"6", "G"}, {"7", ""}, {"100", ""}, {"x", ""}};
    for (const Case& k : cases) {
        EXPECT_EQ(clientView(answer(c, "newversion", params(k.dkey)).body).reply, k.section)
            << k.dkey;
    }
    c.newVersion.reset();
    // Without a new version, the request gets an empty reply.
    EXPECT_EQ(clientView(answer(c, "newversion", params("0")).body).reply, "");
}

// sokr needs no dkey and still answers 200, while an unknown request name gets 404.
TEST(Answer, UnknownRequestIs404) {
    EXPECT_EQ(answer(sampleCatalogue(), "other", params("")).status, 404);
    EXPECT_EQ(answer(sampleCatalogue(), "sokr", params("")).status, 200);
}

// Each case changes the sample and expects either acceptance or a refusal whose text contains the
// given piece. kMaxPayload and kMaxMessage are checked on both sides of the limit.
TEST(CheckRepliesFit, RefusesCataloguesWhoseRepliesTheClientWouldCutOrMiss) {
    struct Case {
        const char* name;
        std::function<void(Catalogue&)> change;
        std::string refusal;  // empty: accepted
    };
    const Case cases[] = {
        {"sample", [](Catalogue&) {}, ""},
        {"content of the largest payload",
         [](Catalogue& c) { c.programmes[1].content.assign(kMaxPayload, 'x'); }, ""},
        {"content one byte longer",
         [](Catalogue& c) { c.programmes[1].content.assign(kMaxPayload + 1, 'x'); },
         "programme 1700000200"},
        {"items script too long",
         [](Catalogue& c) { c.programmes[0].items[0].anons.assign(kMaxPayload, 'a'); },
         "programme 1700000100"},
        {"login listing longer than a reply: listed over several logins",
         [](Catalogue& c) {
             // 8000 programmes whose listing exceeds one reply are accepted, since login spreads
             // them over several replies. Only a single listing line too long for any reply is
             // refused.
             CatalogueProgramme p = c.programmes[1];
             p.channel.assign(100, 'c');
             for (int i = 0; i < 8000; ++i) {
                 p.key = 1800000000 + i;
                 c.programmes.push_back(p);
             }
         },
         ""},
        {"one programme's listing line too long",
         [](Catalogue& c) { c.programmes[1].fileName.assign(kMaxPayload, 'f'); },
         "programme 1700000200: its line of the login listing"},
        {"zero byte in an item",
         [](Catalogue& c) { c.programmes[0].items[1].title += std::string("\0tail", 5); },
         "programme 1700000100: a zero byte"},
        {"zero byte in a programme field",
         [](Catalogue& c) { c.programmes[1].channel += std::string("\0", 1); }, "zero byte"},
        {"zero bytes in content are delivered as they are",
         [](Catalogue& c) { c.programmes[1].content = std::string("a\0b", 3); }, ""},
        {"zero byte in the message", [](Catalogue& c) { c.message = std::string("hi\0there", 8); },
         "message.txt: a zero"},
        {"message of the largest size", [](Catalogue& c) { c.message.assign(kMaxMessage, 'm'); },
         ""},
        {"that message with a new version",
         [](Catalogue& c) {
             // A message of the largest size fits on its own, but not once the new-version
             // announcement is added to it.
             c.message.assign(kMaxMessage, 'm');
             c.newVersion = NewVersion{18, "EXE", 2};
         },
         "message.txt"},
    };
    for (const Case& k : cases) {
        Catalogue c = sampleCatalogue();
        k.change(c);
        try {
            checkRepliesFit(c);
            EXPECT_EQ(k.refusal, "") << k.name << ": accepted";
        } catch (const CatalogueError& e) {
            EXPECT_NE(k.refusal, "") << k.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(k.refusal), std::string::npos)
                << k.name << ": " << e.what();
        }
    }
}

// The script opens with CR LF and then DELETE. At least 20 statements follow, the Х/ф rule at
// priority 1 among them.
TEST(SokrScript, EmptiesTheTableThenInsertsRulesInOrder) {
    const std::string script = sokrScript();
    EXPECT_EQ(script.rfind("\r\nDELETE FROM SOKR;\r\nINSERT INTO SOKR", 0), 0u);
    // Every statement on its own line, ended by ";".
    size_t lines = 0;
    // Starts after the opening CR LF. Each line must end in ";" followed by CR LF, so the script
    // must end with CR LF or the ASSERT fails.
    for (size_t at = 2; at < script.size(); ++lines) {
        const size_t end = script.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(script[end - 1], ';');
        at = end + 2;
    }
    EXPECT_GE(lines, 20u);
    EXPECT_NE(script.find("VALUES ('" + cp("Х/ф") + "', '" + cp("Х/ф") + "', 1, '0', '0');"),
              std::string::npos);
}

}  // namespace
}  // namespace mirvaly::reference
