#pragma once

// Programmes and their items for test stores: rows inserted straight into a
// store, and the statements a scripted service's reply scripts are made of.

#include <cstdint>
#include <optional>
#include <string>

#include "store/database.h"

namespace mirvaly::test {

// One programme row.
struct FixtureProgramme {
    int64_t key;
    Date date;
    std::string channel;  // Windows-1251
    std::string variant;
    std::optional<std::string> status;  // Windows-1251; nothing: NULL
    std::string types = "TAB";
    int items = 0;  // rows in P
};

// Inserts the programme (its TEXT reads "text of " + channel, SHIFTTIME 0)
// and its items into the application transaction, uncommitted.
inline void insertProgramme(Database& db, const FixtureProgramme& programme) {
    db.execute(
        "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TEXT, STATUS, TYPES, "
        "SHIFTTIME) values (?, ?, ?, ?, ?, ?, ?, ?)",
        {Value::integer(programme.key), Value::date(programme.date), Value::text(programme.channel),
         Value::text(programme.variant), Value::blob("text of " + programme.channel),
         programme.status ? Value::text(*programme.status) : Value::null(),
         Value::text(programme.types), Value::integer(0)});
    for (int i = 0; i < programme.items; ++i)
        db.execute(
            "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (?, ?, "
            "'06:00', 'item', 'type', 'name', '')",
            {Value::integer(programme.key), Value::date(programme.date)});
}

// A reply script's line listing a programme with a NULL status, as "login"
// sends it.
inline std::string programmeRow(int64_t key, const std::string& date, const std::string& channel,
                                const std::string& types, const std::string& variant = "R") {
    return "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) VALUES (" +
           std::to_string(key) + ", '" + date + "', '" + channel + "', '" + variant + "', '" +
           types + "');\r\n";
}

// A reply script's line with one item of a programme, as "getprogram" sends it.
inline std::string itemRow(int64_t key, const std::string& title) {
    return "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (" +
           std::to_string(key) + ", '07.12.2026', '9.30', '" + title + "', 'x', 'n', '');\r\n";
}

}  // namespace mirvaly::test
