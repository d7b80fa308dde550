// The reference service over loopback, asked by the client's own exchange,
// with its reply scripts executed by the store's script runner into a real
// database.

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "common/codec.h"
#include "output/xmltv_writer.h"
#include "server/generator.h"
#include "server/reference_service.h"
#include "server/replies.h"
#include "server/xmltv_import.h"
#include "service/exchange.h"
#include "service/exchange_protocol.h"
#include "service/posix_transport.h"
#include "store/script_runner.h"
#include "tests/support/loopback_server.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "tests/support/xmltv_reading.h"

namespace mirvaly::reference {
namespace {

using namespace std::chrono_literals;

Catalogue smallWeek() {
    GeneratorOptions o;
    o.channels = 4;
    o.days = 7;
    o.itemsPerDay = 6;
    o.seed = 3;
    o.startYear = 2026, o.startMonth = 12, o.startDay = 7;
    return generateCatalogue(o);
}

// The service on a free loopback port, served from a thread of its own.
class RunningService {
public:
    // Binding to port 0 lets the system choose a free port, and bind returns it, so a non-positive
    // result means failure. The constructor then polls isRunning up to 500 times at 10 ms, about
    // five seconds at most, and goes on even if the service never reports running.
    explicit RunningService(Catalogue catalogue) : m_service(std::move(catalogue)) {
        port = m_service.bind("127.0.0.1", 0);
        if (port <= 0)
            throw std::runtime_error("cannot bind the reference service");
        m_thread = std::thread([this] { m_service.listen(); });
        for (int i = 0; i < 500 && !m_service.isRunning(); ++i)
            std::this_thread::sleep_for(10ms);
    }
    // join waits for the listen call on the server thread to return, so the service is told to
    // stop first.
    ~RunningService() {
        m_service.stop();
        m_thread.join();
    }
    // Stays 0 until bind succeeds. The fixture builds the client's Host from it.
    int port = 0;

private:
    ReferenceService m_service;
    std::thread m_thread;
};

class ReferenceServiceTest : public ::testing::Test {
protected:
    // The members are built in declaration order, so catalogue copies c before service moves it
    // away. If service were declared above catalogue, the test's expectations would be read from a
    // moved-from catalogue. The same order puts transport and prompts in place before exchange
    // takes them.
    explicit ReferenceServiceTest(Catalogue c = smallWeek())
        : catalogue(c), service(std::move(c)), exchange(transport, prompts) {
        transport.setConnectTimeout(5s);
        transport.setReceiveTimeout(10s);
        record.Host = "127.0.0.1:" + std::to_string(service.port);
        // "17" is older than the version 18 that the new-version catalogues offer, so only those
        // fixtures see the notice.
        record.ProgVersion = "17";
        record.SubscriberId = "demo";
    }

    // Every test goes through this one record, so the result fields of the last exchange (Reply,
    // RequestName, DKey, ReceivedBytes) are read from it afterwards. The tests treat a return of 1
    // as a completed exchange.
    int ask(const std::string& name, const std::string& dkey) {
        record.RequestName = name;
        record.DKey = dkey;
        return exchange(record);
    }

    // Executes the reply as the refresh does: up to its first zero byte.
    void execute(const std::string& reply) {
        // find gives npos when there is no zero byte, and substr(0, npos) then keeps the whole
        // reply. The ASSERT only returns from this helper, and the commit happens only after a
        // completed run.
        ScriptRunner runner(db.holder());
        const ScriptOutcome outcome = runner.run(reply.substr(0, reply.find('\0')));
        ASSERT_EQ(outcome.end, ScriptOutcome::End::Completed)
            << outcome.error << " at: " << outcome.stopStatement;
        db->commit();
    }

    // Gives the stored keys in ascending order, comma-separated, as the login's dkey. Keys 5 and 7
    // give "5,7", and an empty table gives "".
    std::string heldKeys() {
        std::string keys;
        for (const Row& row : db->query("select DATEKEY from PROGRAM order by DATEKEY").rows) {
            keys += (keys.empty() ? "" : ",") + row[0].asText();
        }
        return keys;
    }

    Catalogue catalogue;
    RunningService service;
    PosixTransport transport;
    test::ScriptedPrompts prompts;
    Exchange exchange;
    TConnectHTTP record;
    test::TempDatabase db;
};

// Row i is matched to catalogue programme i, so the test relies on both being in key order.
// asInteger(-1) and value_or(-1) turn NULL and an empty optional into the same value.
TEST_F(ReferenceServiceTest, LoginInsertsTheMissingProgrammesWithNullStatus) {
    ASSERT_EQ(ask("login", ""), 1);
    execute(record.Reply);
    const QueryResult rows = db->query(
        "select DATEKEY, DATEPROG, CHENELID, VARIANT, FILENAME, SUBVARIANT, KATEGORY, NUM, "
        "SHIFTTIME, STATUS, COUNTS, TYPES from PROGRAM order by DATEKEY");
    ASSERT_EQ(rows.rows.size(), catalogue.programmes.size());
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        const Row& r = rows.rows[i];
        const CatalogueProgramme& p = catalogue.programmes[i];
        SCOPED_TRACE(p.key);
        EXPECT_EQ(r[0].asInteger(), p.key);
        EXPECT_EQ(r[1].asText(), p.date);
        EXPECT_EQ(r[2].asText(), p.channel);
        EXPECT_EQ(r[3].asText(), p.variant);
        // FILENAME must be NULL exactly when the catalogue's file name is empty.
        EXPECT_EQ(r[4].isNull(), p.fileName.empty());
        EXPECT_EQ(r[4].asText(), p.fileName);
        EXPECT_EQ(r[5].asText(), p.subvariant);
        EXPECT_EQ(r[6].asText(), p.category);
        EXPECT_EQ(r[7].asInteger(-1), p.num.value_or(-1));
        EXPECT_EQ(r[8].asInteger(-1), p.shiftTime.value_or(-1));
        EXPECT_TRUE(r[9].isNull());
        EXPECT_EQ(r[10].asInteger(-1), p.counts.value_or(-1));
        EXPECT_EQ(r[11].asText(), p.types);
    }

    // Holding them all, the next login lists nothing more.
    ASSERT_EQ(ask("login", heldKeys()), 1);
    // With every key named, the service replies with nothing, nothing is inserted twice, and no
    // prompt is shown.
    EXPECT_EQ(record.Reply, "");
    EXPECT_EQ(db->query("select count(*) from PROGRAM").rows[0][0].asInteger(),
              static_cast<int64_t>(catalogue.programmes.size()));
    EXPECT_TRUE(prompts.recorded.empty());
}

// A TAB programme's reply is a script that fills P. Any other type's reply is the content itself
// and is compared raw.
TEST_F(ReferenceServiceTest, GetprogramDeliversItemsInOrderAndContentByteForByte) {
    ASSERT_EQ(ask("login", ""), 1);
    execute(record.Reply);
    int tab = 0, other = 0;
    for (const CatalogueProgramme& p : catalogue.programmes) {
        SCOPED_TRACE(p.key);
        ASSERT_EQ(ask("getprogram", std::to_string(p.key)), 1);
        if (p.types != "TAB") {
            EXPECT_EQ(record.Reply, p.content);
            ++other;
            continue;
        }
        execute(record.Reply);
        // Items are read back in ID order, which must match the catalogue's item order.
        const QueryResult items = db->query(
            "select DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS from P where DATEKEY = ? "
            "order by ID",
            {Value::integer(p.key)});
        ASSERT_EQ(items.rows.size(), p.items.size());
        for (size_t i = 0; i < p.items.size(); ++i) {
            const Row& r = items.rows[i];
            EXPECT_EQ(r[0].asText(), p.items[i].date);
            EXPECT_EQ(r[1].asText(), p.items[i].time);
            EXPECT_EQ(r[2].asText(), p.items[i].title);
            EXPECT_EQ(r[3].asText(), p.items[i].type);
            EXPECT_EQ(r[4].asText(), p.items[i].name);
            EXPECT_EQ(r[5].asText(), p.items[i].anons);
        }
        ++tab;
    }
    EXPECT_GT(tab, 0);
    EXPECT_EQ(other, 3);  // two texts and a file
}

TEST_F(ReferenceServiceTest, SokrReplacesTheRulesWithTheStandardSet) {
    // A rule the standard set does not contain. It must be gone after the sokr scripts run.
    db->execute("insert into SOKR (FIND_TYPE, SP_TYPE, PRIOR) values ('mine', 'x', 99)");
    db->commit();
    // Two rounds show that the script replaces the rules. If it appended, the second round would
    // leave duplicates and PRIOR would not run 1, 2, 3 … without gaps.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(ask("sokr", ""), 1);
        execute(record.Reply);
    }
    const QueryResult rules =
        db->query("select FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND from SOKR order by PRIOR");
    ASSERT_GE(rules.rows.size(), 20u);
    EXPECT_EQ(rules.rows[0][0].asText(), cp("Х/ф"));
    std::set<std::string> zones, actions;
    for (size_t i = 0; i < rules.rows.size(); ++i) {
        EXPECT_NE(rules.rows[i][0].asText(), "mine");
        EXPECT_EQ(rules.rows[i][2].asInteger(), static_cast<int64_t>(i + 1));
        actions.insert(rules.rows[i][3].asText());
        zones.insert(rules.rows[i][4].asText());
    }
    EXPECT_EQ(zones, (std::set<std::string>{"0", "1", "2"}));
    EXPECT_EQ(actions, (std::set<std::string>{"0", "D", "N", "\""}));
}

TEST_F(ReferenceServiceTest, UnknownSubscriberIsToldSo) {
    // A subscriber that the catalogue does not list.
    record.SubscriberId = cp("чужой");
    ASSERT_EQ(ask("login", ""), 1);
    // The refusal comes as a single prompt with an empty reply, not as a script.
    EXPECT_EQ(record.Reply, "");
    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_EQ(prompts.recorded[0].text, unknownSubscriberMessage());
    EXPECT_EQ(prompts.recorded[0].caption, cp("Сообщение."));
}

TEST_F(ReferenceServiceTest, RawReplyKeepsTheBodyOutOfTheProxyWindow) {
    record.RequestName = "sokr";
    // The request is built by hand and sent through rawExchange, so the HTTP response can be
    // checked byte for byte.
    const std::string request = protocol::buildRequest(record, "1765432100");
    const std::string response = test::rawExchange(static_cast<uint16_t>(service.port), request);
    ASSERT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    // The body begins after the first blank line. It must start beyond offset 1 +
    // kProxyRefusalWindow, then hold a zero byte followed by kReplyOpening, and be exactly as long
    // as the framed sokr script.
    const size_t body = response.find("\r\n\r\n") + 4;
    EXPECT_GT(body, 1 + protocol::kProxyRefusalWindow);
    EXPECT_EQ(response[body], '\0');
    EXPECT_EQ(response.compare(body + 1, protocol::kReplyOpening.size(), protocol::kReplyOpening),
              0);
    EXPECT_EQ(response.size() - body, frame("", sokrScript()).size());
}

Catalogue withNewVersion() {
    Catalogue c = smallWeek();
    // 2,500,000 pseudo-random bytes from a seeded mt19937.
    std::string bytes(2500000, '\0');
    std::mt19937 random(5);
    for (char& b : bytes)
        b = static_cast<char>(random());
    // With a section setting of 1,000,000, the file comes in three sections: 1,000,000 + 1,000,000
    // + 500,000.
    c.newVersion = NewVersion{18, bytes, 1000000};
    return c;
}

class NewVersionTest : public ReferenceServiceTest {
protected:
    NewVersionTest() : ReferenceServiceTest(withNewVersion()) {}
};

TEST_F(NewVersionTest, LoginAnnouncesItAndSectionsRebuildTheFile) {
    ASSERT_EQ(ask("login", ""), 1);
    // Because the offered version is newer than "17", the exchange turns the login into a
    // newversion request and shows one notice.
    EXPECT_EQ(record.RequestName, "newversion");
    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_NE(prompts.recorded[0].text.find(cp("Вышла новая версия")), std::string::npos);

    std::string file;
    std::vector<size_t> sections;
    for (int i = 0; i < 30; ++i) {
        // The dkey is the number of bytes received so far, so each section continues where the
        // last one ended. An empty reply ends the loop, and 30 rounds cap it if the service never
        // stops.
        ASSERT_EQ(ask("newversion", std::to_string(file.size())), 1);
        if (record.Reply.empty())
            break;
        sections.push_back(record.Reply.size());
        file += record.Reply;
    }
    EXPECT_EQ(sections, (std::vector<size_t>{1000000, 1000000, 500000}));
    EXPECT_TRUE(file == catalogue.newVersion->bytes);
    EXPECT_EQ(record.RequestName, "newversion");

    // Once the client reports version 18, the login stays a login.
    record.ProgVersion = "18";
    ASSERT_EQ(ask("login", ""), 1);
    EXPECT_EQ(record.RequestName, "login");
}

std::string randomBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (char& b : bytes)
        b = static_cast<char>(random());
    return bytes;
}

// A file programme of the largest payload, a login message of the largest
// size with the new-version notice, and a section setting above what one
// reply can carry.
Catalogue atTheLimits() {
    Catalogue c = smallWeek();
    CatalogueProgramme file;
    // The programme is appended last, so the test reads it back as programmes.back().
    file.key = 1900000000;
    file.date = "07.12.2026";
    file.channel = "Limits";
    file.variant = "R";
    file.types = "FIL";
    file.fileName = "big.bin";
    // kMaxPayload bytes of random content, the largest file payload.
    file.content = randomBytes(kMaxPayload, 9);
    c.programmes.push_back(file);
    // Leaves room for the version-18 notice and two more bytes. The login message then comes to
    // exactly kMaxMessage, as LargestPayloadAndMessageArriveWhole checks.
    c.message.assign(kMaxMessage - 2 - newVersionMessage(18).size(), 'm');
    // A section setting of 3,000,000 is above what one reply can carry. The service must cut each
    // section to kMaxSectionSize.
    c.newVersion = NewVersion{18, randomBytes(2500000, 11), 3000000};
    return c;
}

class LimitsTest : public ReferenceServiceTest {
protected:
    LimitsTest() : ReferenceServiceTest(atTheLimits()) {}
};

TEST_F(LimitsTest, LargestPayloadAndMessageArriveWhole) {
    ASSERT_EQ(ask("login", ""), 1);
    EXPECT_EQ(record.RequestName, "newversion");
    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_EQ(prompts.recorded[0].text, loginMessage(catalogue, "17"));
    EXPECT_EQ(prompts.recorded[0].text.size(), kMaxMessage);

    ASSERT_EQ(ask("getprogram", "1900000000"), 1);
    EXPECT_EQ(record.Reply.size(), kMaxPayload);
    EXPECT_TRUE(record.Reply == catalogue.programmes.back().content);
}

TEST_F(LimitsTest, SectionsStayWithinWhatTheClientReads) {
    std::string file;
    std::vector<size_t> sections;
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(ask("newversion", std::to_string(file.size())), 1);
        if (record.Reply.empty())
            break;
        sections.push_back(record.Reply.size());
        file += record.Reply;
    }
    // 2,500,000 bytes arrive as one section of kMaxSectionSize and the remainder.
    EXPECT_EQ(sections, (std::vector<size_t>{kMaxSectionSize, 2500000 - kMaxSectionSize}));
    EXPECT_TRUE(file == catalogue.newVersion->bytes);
}

// A hand-written week of four channels (Russian, English, German and French
// texts; Moscow, UTC and Central European times; films after midnight),
// imported as the operator does with "import-xmltv".
Catalogue importedWeek() {
    // MIRVALY_XMLTV_WEEK names the file, which is read whole in binary mode.
    std::ifstream in(MIRVALY_XMLTV_WEEK, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    XmltvImportOptions o;
    o.firstKey = 1800000000;
    // Matches the fixture's SubscriberId "demo", so the login is accepted.
    o.subscriber = "demo";
    return importXmltv(bytes.str(), o).catalogue;
}

class ImportedXmltvTest : public ReferenceServiceTest {
protected:
    ImportedXmltvTest() : ReferenceServiceTest(importedWeek()) {}

    // What a refresh does: the login script, then every programme's items.
    void fetchEverything() {
        ASSERT_EQ(ask("login", ""), 1);
        execute(record.Reply);
        for (const CatalogueProgramme& p : catalogue.programmes) {
            ASSERT_EQ(ask("getprogram", std::to_string(p.key)), 1);
            execute(record.Reply);
        }
    }

    // Date, time, full title and type of a channel's items with one short title.
    std::vector<std::vector<std::string>> itemsNamed(const char* channel, const char* name) {
        // P and PROGRAM are joined on DATEKEY. The channel is bound as text and the short title as
        // a blob, both in cp form. TEXT and TYPES are turned back into UTF-8 so they can be
        // compared with the literals.
        const QueryResult r = db->query(
            "select P.DATEPROG, P.EFIRTIME, P.TEXT, P.TYPES from P, PROGRAM "
            "where P.DATEKEY = PROGRAM.DATEKEY and PROGRAM.CHENELID = ? and P.NAME = ? "
            "order by P.ID",
            {Value::text(cp(channel)), Value::blob(cp(name))});
        std::vector<std::vector<std::string>> items;
        for (const Row& row : r.rows) {
            items.push_back({row[0].asText(), row[1].asText(), cp1251ToUtf8(row[2].asText()),
                             cp1251ToUtf8(row[3].asText())});
        }
        return items;
    }
};

TEST_F(ImportedXmltvTest, TheClientStoresTheImportedWeek) {
    fetchEverything();
    const QueryResult programmes = db->query(
        "select DATEPROG, CHENELID, VARIANT, SUBVARIANT, KATEGORY, NUM, SHIFTTIME, COUNTS, TYPES "
        "from PROGRAM order by DATEKEY");
    std::vector<std::string> listed;
    for (const Row& r : programmes.rows) {
        std::string line;
        for (const Value& v : r)
            line += (line.empty() ? "" : "|") + (v.isNull() ? "NULL" : cp1251ToUtf8(v.asText()));
        listed.push_back(line);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "07.12.2026|Первый канал|R|NULL|XMLTV|1|0|70|TAB",
                          "07.12.2026|Россия К|R|NULL|XMLTV|2|0|42|TAB",
                          "07.12.2026|Euronews|R|NULL|XMLTV|3|0|28|TAB",
                          "07.12.2026|ARTE|R|NULL|XMLTV|4|0|21|TAB",
                          "14.12.2026|Первый канал|R|NULL|XMLTV|1|0|1|TAB",
                      }));
    // 70 + 42 + 28 + 21 + 1 = 162, the COUNTS of the five listed programmes.
    EXPECT_EQ(db->query("select count(*) from P").rows[0][0].asInteger(), 162);

    // A film at 00:35 belongs to the night of the day before.
    const auto films = itemsNamed("Первый канал", "Х/ф \"Амели\"");
    ASSERT_EQ(films.size(), 7u);
    EXPECT_EQ(films[0],
              (std::vector<std::string>{"07.12.2026", "0.35",
                                        "Х/ф \"Amelie Poulain\" (Франция, 2001)", "Х/ф"}));
    // The seventh showing lands on the last day of the first week.
    EXPECT_EQ(films[6][0], "13.12.2026");
    // 22:00 UTC is 1:00 in Moscow; 20:15 in Paris is 22:15.
    const auto tonight = itemsNamed("Euronews", "Euronews Tonight");
    ASSERT_EQ(tonight.size(), 7u);
    EXPECT_EQ(tonight[3],
              (std::vector<std::string>{"10.12.2026", "1.00", "Euronews Tonight", "News"}));
    const auto film = itemsNamed("ARTE", "Les Miserables");
    ASSERT_EQ(film.size(), 7u);
    EXPECT_EQ(film[0], (std::vector<std::string>{
                           "07.12.2026", "22.15",
                           "Telefilm. Jean Valjean s'evade — Cosette, Eponine.", "Telefilm"}));
    EXPECT_EQ(itemsNamed("ARTE", "Tracks").at(0)[2], "?\?\?-Kultur, ?\? und ? Gitarren.");
    EXPECT_TRUE(prompts.recorded.empty());
}

// The issue's whole road: the client's stored programmes shown as the viewer
// shows one programme, written as XMLTV, valid for XMLTV readers, and
// imported again to the same items.
TEST_F(ImportedXmltvTest, StoredProgrammesWrittenAsXmltvImportToTheSameItems) {
    fetchEverything();
    for (const CatalogueProgramme& p : catalogue.programmes) {
        SCOPED_TRACE(p.key);
        const QueryResult items = db->query(
            "select DATEPROG, EFIRTIME, TEXT, TYPES, NAME from P where DATEKEY = ? order by ID",
            {Value::integer(p.key)});
        GridRows rows;
        for (const Row& r : items.rows) {
            // The columns are the viewer's: running number, date, time, text, type, short title
            // and channel.
            rows.push_back({std::to_string(rows.size() + 1), r[0].asText(), r[1].asText(),
                            r[2].asText(), r[3].asText(), r[4].asText(), p.channel});
        }
        // An empty row ends the programme, as between programmes in RoundTripFromTheDocumentGrid.
        rows.push_back({});
        const XmltvExport written = writeXmltv(rows);
        EXPECT_EQ(written.programmes, static_cast<int>(p.items.size()));
        EXPECT_VALID_XMLTV(written.xml);

        const XmltvImport again = importXmltv(written.xml, {});
        ASSERT_EQ(again.catalogue.programmes.size(), 1u);
        const CatalogueProgramme& back = again.catalogue.programmes[0];
        EXPECT_EQ(back.channel, p.channel);
        EXPECT_EQ(back.date, p.date);
        ASSERT_EQ(back.items.size(), p.items.size());
        for (size_t i = 0; i < p.items.size(); ++i) {
            const CatalogueItem &a = back.items[i], &b = p.items[i];
            // anons is not compared, because it is not among the columns handed to writeXmltv.
            EXPECT_EQ(std::tie(a.date, a.time, a.title, a.type, a.name),
                      std::tie(b.date, b.time, b.title, b.type, b.name))
                << i;
        }
    }
}

// A year of programmes, 20,000 of them: the listing for a client that holds
// none takes several logins, each reply read whole, and a login that names all
// 20,000 keys (some 220,000 bytes of dkey) is taken and finds nothing new.
Catalogue aYear() {
    Catalogue c = smallWeek();
    // A template without items. Copies of it differ only in key.
    CatalogueProgramme p = c.programmes.front();
    p.items.clear();
    for (int i = 0; c.programmes.size() < 20000; ++i) {
        // Keys step by 60 and have ten digits. With the commas, a dkey naming all 20,000
        // programmes comes to some 220,000 bytes.
        p.key = 1700000000 + 60 * i;
        c.programmes.push_back(p);
    }
    return c;
}

class YearTest : public ReferenceServiceTest {
protected:
    YearTest() : ReferenceServiceTest(aYear()) {}
};

TEST_F(YearTest, ListingTakesSeveralLoginsAndAllKeysFindNothingNew) {
    int logins = 0;
    // An empty reply ends the listing. logins then counts the replies that were executed, and 10
    // rounds cap the loop.
    for (; logins < 10; ++logins) {
        ASSERT_EQ(ask("login", heldKeys()), 1);
        if (record.Reply.empty())
            break;
        // Each reply must fit in the client's receive buffer.
        ASSERT_LE(static_cast<size_t>(record.ReceivedBytes), TConnectHTTP::kRecvBufferSize);
        execute(record.Reply);
    }
    EXPECT_GE(logins, 3);
    EXPECT_EQ(db->query("select count(*) from PROGRAM").rows[0][0].asInteger(), 20000);
    // After the last login, DKey held every stored key.
    EXPECT_GT(record.DKey.size(), 200000u);
    EXPECT_TRUE(prompts.recorded.empty());
}

}  // namespace
}  // namespace mirvaly::reference
