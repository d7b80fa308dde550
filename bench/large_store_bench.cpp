// The fixtures of bench/large_store.sh: a store of a year and the stores and
// catalogues it is compared with. The year is built through the engine
// directly (prepared INSERTs, bound values, a commit per week, forced writes
// off while building and on again at the end), not through the service.
//
//   large_store_bench build --store PATH --week DIR --weeks N --held DIR
//       A new store (the program's schema and the standard abbreviation rules)
//       holding N weeks before the week of the catalogue DIR (100 channels of
//       280 items, from mirvaly-service generate): for every week, channel and
//       variant R, S, P and A one programme with the channel's items of DIR,
//       moved to that week. The programmes count as fetched and viewed. --held
//       receives a catalogue listing them all (without items), so that the
//       service holds what the store holds.
//   large_store_bench empty --store PATH
//       A new store with the standard abbreviation rules and nothing else.

#include <firebird/Interface.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_options.h"
#include "common/codec.h"
#include "server/catalogue.h"
#include "server/replies.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/script_runner.h"

using namespace Firebird;
namespace fs = std::filesystem;

namespace {

using mirvaly::bench::option;

IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}

// A new store as the program makes it, with the rules the service's "sokr"
// restores, so that no refresh into it asks for them.
void createWithRules(const std::string& path) {
    std::unique_ptr<mirvaly::Database> db = mirvaly::createStore(path);
    mirvaly::ScriptRunner runner(db);
    const mirvaly::ScriptOutcome outcome = runner.run(mirvaly::reference::sokrScript());
    if (outcome.end != mirvaly::ScriptOutcome::End::Completed)
        throw std::runtime_error("the standard rules did not store: " + outcome.error);
    db->close();
}

// An attachment through the OO API, with forced writes set as asked (the
// setting stays with the file) and a large page cache for the building.
IAttachment* attach(ThrowStatusWrapper* st, const std::string& path, bool forcedWrites) {
    IXpbBuilder* dpb =
        master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(st, isc_dpb_password, "wintercap");
    dpb->insertString(st, isc_dpb_lc_ctype, "NONE");
    dpb->insertString(st, isc_dpb_config, "Providers=Engine12");
    dpb->insertInt(st, isc_dpb_force_write, forcedWrites ? 1 : 0);
    dpb->insertInt(st, isc_dpb_num_buffers, 32768);
    IProvider* provider = master()->getDispatcher();
    IAttachment* att =
        provider->attachDatabase(st, path.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
    provider->release();
    dpb->dispose();
    return att;
}

// One prepared INSERT whose parameters are integers, dates or texts of at
// most `room` bytes, all nullable.
class Insert {
public:
    enum Kind { Integer, Day, Text };

    Insert(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, const std::string& sql,
           const std::vector<Kind>& kinds, unsigned room)
        : m_st(st), m_kinds(kinds) {
        m_statement = att->prepare(st, tra, 0, sql.c_str(), 3, 0);
        IMetadataBuilder* b = master()->getMetadataBuilder(st, static_cast<unsigned>(kinds.size()));
        for (unsigned i = 0; i < kinds.size(); ++i) {
            const unsigned type = kinds[i] == Integer ? SQL_LONG
                                  : kinds[i] == Day   ? SQL_TYPE_DATE
                                                      : SQL_VARYING;
            b->setType(st, i, type | 1);
            b->setLength(st, i, kinds[i] == Integer ? 4 : kinds[i] == Day ? 4 : room);
            if (kinds[i] == Text)
                b->setCharSet(st, i, 0);
        }
        m_format = b->getMetadata(st);
        b->release();
        m_room = room;
        m_message.assign(m_format->getMessageLength(st), 0);
    }
    ~Insert() {
        m_format->release();
        m_statement->free(m_st);
    }

    void integer(unsigned i, int value) { std::memcpy(field(i), &value, sizeof value); }
    void day(unsigned i, ISC_DATE value) { std::memcpy(field(i), &value, sizeof value); }
    void text(unsigned i, const std::string& value) {
        if (value.empty()) {  // the service sends an empty optional text as NULL
            setNull(i);
            return;
        }
        if (value.size() > m_room)
            throw std::runtime_error("a text longer than " + std::to_string(m_room) + " bytes");
        const auto length = static_cast<unsigned short>(value.size());
        unsigned char* f = field(i);
        std::memcpy(f, &length, sizeof length);
        std::memcpy(f + sizeof length, value.data(), value.size());
    }
    // Texts that must not be NULL, however empty.
    void textNotNull(unsigned i, const std::string& value) {
        if (!value.empty())
            return text(i, value);
        const unsigned short length = 0;
        std::memcpy(field(i), &length, sizeof length);
    }
    void setNull(unsigned i) {
        const short flag = -1;
        std::memcpy(m_message.data() + m_format->getNullOffset(m_st, i), &flag, sizeof flag);
    }
    void execute(ITransaction* tra) {
        m_statement->execute(m_st, tra, m_format, m_message.data(), nullptr, nullptr);
    }

private:
    unsigned char* field(unsigned i) {
        const short flag = 0;
        std::memcpy(m_message.data() + m_format->getNullOffset(m_st, i), &flag, sizeof flag);
        return m_message.data() + m_format->getOffset(m_st, i);
    }

    ThrowStatusWrapper* m_st;
    std::vector<Kind> m_kinds;
    IStatement* m_statement;
    IMessageMetadata* m_format;
    unsigned m_room = 0;
    std::vector<unsigned char> m_message;
};

ISC_DATE dayOf(const std::string& ddmmyyyy) {
    unsigned d = 0, m = 0, y = 0;
    if (std::sscanf(ddmmyyyy.c_str(), "%u.%u.%u", &d, &m, &y) != 3)
        throw std::runtime_error("not a date: " + ddmmyyyy);
    return master()->getUtilInterface()->encodeDate(y, m, d);
}

std::string textOf(ISC_DATE day) {
    unsigned y = 0, m = 0, d = 0;
    master()->getUtilInterface()->decodeDate(day, &y, &m, &d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04u", d, m, y);
    return buf;
}

constexpr ISC_DATE kUnixEpoch = 40587;  // 01.01.1970 counted from 17.11.1858
const char* const kVariants[] = {"R", "S", "P", "A"};

// The key a programme of the week starting `start` gets: saved two days
// before at nine, a minute apart, as the service's own catalogues have it.
int programmeKey(ISC_DATE start, int index) {
    return static_cast<int>((start - kUnixEpoch) * 86400LL - 2 * 86400 + 9 * 3600 + 60LL * index);
}

std::string optionalNumber(const std::optional<int>& n) {
    return n ? std::to_string(*n) : std::string();
}

// Every week, channel and variant with the channel's items moved to its
// week, a commit per week; the catalogue lines of what was stored.
std::string fill(ThrowStatusWrapper* st, IAttachment* att,
                 const mirvaly::reference::Catalogue& week, int weeks) {
    ITransaction* tra = att->startTransaction(st, 0, nullptr);
    Insert programme(
        st, att, tra,
        "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT, "
        "KATEGORY, NUM, SHIFTTIME, STATUS, COUNTS, TYPES) VALUES "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {Insert::Integer, Insert::Day, Insert::Text, Insert::Text, Insert::Text, Insert::Text,
         Insert::Integer, Insert::Integer, Insert::Text, Insert::Integer, Insert::Text},
        255);
    Insert item(st, att, tra,
                "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES "
                "(?, ?, ?, ?, ?, ?, ?)",
                {Insert::Integer, Insert::Day, Insert::Text, Insert::Text, Insert::Text,
                 Insert::Text, Insert::Text},
                4000);
    const std::string viewed = mirvaly::cp("Просмотрен.");
    std::string held =
        "# key\tdate\tchannel\tvariant\tsubvariant\tcategory\tnum\tshift\tcounts\t"
        "types\tfilename\n";
    long long rows = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int w = 0; w < weeks; ++w) {
        const int shift = -7 * (weeks - w);
        int index = 0;
        for (const auto& p : week.programmes) {
            const ISC_DATE start = dayOf(p.date) + shift;
            for (const char* variant : kVariants) {
                const int key = programmeKey(start, index++);
                programme.integer(0, key);
                programme.day(1, start);
                programme.text(2, p.channel);
                programme.text(3, variant);
                programme.text(4, p.subvariant);
                programme.text(5, p.category);
                programme.integer(6, p.num.value_or(0));
                programme.integer(7, p.shiftTime.value_or(0));
                programme.text(8, viewed);
                programme.integer(9, static_cast<int>(p.items.size()));
                programme.text(10, "TAB");
                programme.execute(tra);
                for (const auto& i : p.items) {
                    item.integer(0, key);
                    item.day(1, dayOf(i.date) + shift);
                    item.textNotNull(2, i.time);
                    item.textNotNull(3, i.title);
                    item.textNotNull(4, i.type);
                    item.textNotNull(5, i.name);
                    item.textNotNull(6, i.anons);
                    item.execute(tra);
                    ++rows;
                }
                held += std::to_string(key) + '\t' + textOf(start) + '\t' + p.channel + '\t' +
                        variant + '\t' + p.subvariant + '\t' + p.category + '\t' +
                        optionalNumber(p.num) + '\t' + optionalNumber(p.shiftTime) + '\t' +
                        std::to_string(p.items.size()) + "\tTAB\t\n";
            }
        }
        tra->commit(st);
        tra = att->startTransaction(st, 0, nullptr);
        if ((w + 1) % 10 == 0 || w + 1 == weeks)
            std::printf(
                "  %d weeks, %lld items, %.0f s\n", w + 1, rows,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        std::fflush(stdout);
    }
    tra->commit(st);
    return held;
}

int build(const std::string& store, const std::string& weekFolder, int weeks,
          const std::string& heldFolder) {
    const mirvaly::reference::Catalogue week = mirvaly::reference::loadCatalogue(weekFolder);
    createWithRules(store);

    ThrowStatusWrapper st(master()->getStatus());
    IAttachment* att = attach(&st, store, false);
    const std::string held = fill(&st, att, week, weeks);
    att->detach(&st);
    // Forced writes on again, as the program's stores have them.
    attach(&st, store, true)->detach(&st);
    st.dispose();

    fs::create_directories(heldFolder);
    std::ofstream(fs::path(heldFolder) / "programmes.tsv", std::ios::binary) << held;
    fs::copy_file(fs::path(weekFolder) / "subscribers.txt",
                  fs::path(heldFolder) / "subscribers.txt", fs::copy_options::overwrite_existing);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const char* store = option(argc, argv, "--store");
    int result = 2;
    try {
        if (command == "build" && store && option(argc, argv, "--week") &&
            option(argc, argv, "--weeks") && option(argc, argv, "--held")) {
            result = build(store, option(argc, argv, "--week"),
                           std::atoi(option(argc, argv, "--weeks")), option(argc, argv, "--held"));
        } else if (command == "empty" && store) {
            createWithRules(store);
            result = 0;
        } else {
            std::cerr << "usage: large_store_bench build --store PATH --week DIR --weeks N "
                         "--held DIR\n"
                         "       large_store_bench empty --store PATH\n";
        }
    } catch (const FbException& e) {
        char message[1024];
        master()->getUtilInterface()->formatStatus(message, sizeof message, e.getStatus());
        std::cerr << "large_store_bench: " << message << "\n";
        result = 1;
    } catch (const std::exception& e) {
        std::cerr << "large_store_bench: " << e.what() << "\n";
        result = 1;
    }
    mirvaly::shutdownDatabaseEngine();
    return result;
}
