#pragma once

// Fixtures of the rule editor tests: the stored rules read back in a form a
// test compares at a glance, and the reference service on a loopback port.

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/codec.h"
#include "server/generator.h"
#include "server/reference_service.h"
#include "store/database.h"

namespace mirvaly::test {

// The rules of a REPL category in NUM order, each as "NUM|TEXT|REPL" in
// UTF-8 ("-" for a NULL NUM, "~" for a NULL text).
inline std::vector<std::string> storedRepl(Database& db, const std::string& categoryUtf8) {
    const QueryResult r = db.query("select NUM, TEXT, REPL from REPL where NAME = ? order by NUM",
                                   {Value::text(cp(categoryUtf8))});
    std::vector<std::string> rules;
    const auto text = [](const Value& v) {
        return v.isNull() ? std::string("~") : cp1251ToUtf8(v.asText());
    };
    for (const Row& row : r.rows)
        rules.push_back((row[0].isNull() ? std::string("-") : std::to_string(row[0].asInteger())) +
                        "|" + text(row[1]) + "|" + text(row[2]));
    return rules;
}

// The SOKR rules in PRIOR order (then by key), each as
// "PRIOR|FIND_TYPE|SP_TYPE|ZONE_FIND|DEYSTVIE" in UTF-8 ("~" for NULL).
inline std::vector<std::string> storedSokr(Database& db) {
    const QueryResult r = db.query(
        "select PRIOR, FIND_TYPE, SP_TYPE, ZONE_FIND, DEYSTVIE from SOKR order by PRIOR, ID");
    std::vector<std::string> rules;
    for (const Row& row : r.rows) {
        std::string line = std::to_string(row[0].asInteger());
        for (size_t i = 1; i < row.size(); ++i)
            line += "|" + (row[i].isNull() ? std::string("~") : cp1251ToUtf8(row[i].asText()));
        rules.push_back(line);
    }
    return rules;
}

// The reference service with a small generated catalogue, answering on a
// free loopback port from a thread of its own until destroyed.
class ReferenceServiceRunner {
public:
    ReferenceServiceRunner() : m_service(catalogue()) {
        m_port = m_service.bind("127.0.0.1", 0);
        if (m_port <= 0)
            throw std::runtime_error("cannot bind the reference service");
        m_thread = std::thread([this] { m_service.listen(); });
        for (int i = 0; i < 500 && !m_service.isRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~ReferenceServiceRunner() {
        m_service.stop();
        m_thread.join();
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    static reference::Catalogue catalogue() {
        reference::GeneratorOptions o;
        o.channels = 1;
        o.days = 1;
        o.itemsPerDay = 2;
        return reference::generateCatalogue(o);
    }

    reference::ReferenceService m_service;
    int m_port = 0;
    std::thread m_thread;
};

}  // namespace mirvaly::test
