#pragma once

// Programmes, their items and the rules for test stores: rows inserted
// straight into a store, and the statements a scripted service's reply
// scripts are made of.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/codec.h"
#include "store/database.h"

namespace mirvaly::test {

// One PROGRAM row; texts are UTF-8 here and stored as Windows-1251. Built as
// ProgrammeRow(key).withTypes("TXT").withShift(2) and so on.
struct ProgrammeRow {
    explicit ProgrammeRow(int64_t k) : key(k) {}
    ProgrammeRow& withChannel(std::string v) {
        channel = std::move(v);
        return *this;
    }
    ProgrammeRow& withVariant(std::string v) {
        variant = std::move(v);
        return *this;
    }
    ProgrammeRow& withStatus(std::optional<std::string> v) {
        status = std::move(v);
        return *this;
    }
    ProgrammeRow& withTypes(std::string v) {
        types = std::move(v);
        return *this;
    }
    ProgrammeRow& withShift(std::optional<int> v) {
        shift = v;
        return *this;
    }
    ProgrammeRow& withText(std::string v) {
        text = std::move(v);
        return *this;
    }
    ProgrammeRow& withSubvariant(std::optional<std::string> v) {
        subvariant = std::move(v);
        return *this;
    }
    ProgrammeRow& withCategory(std::optional<std::string> v) {
        category = std::move(v);
        return *this;
    }
    ProgrammeRow& withNum(std::optional<int> v) {
        num = v;
        return *this;
    }
    ProgrammeRow& withDate(Date v) {
        date = v;
        return *this;
    }
    ProgrammeRow& withFileName(std::optional<std::string> v) {
        fileName = std::move(v);
        return *this;
    }

    int64_t key;
    std::string channel = "Первый";
    std::string variant = "R";
    std::optional<std::string> status = std::string("Новая загрузка!");
    std::string types = "TAB";
    std::optional<int> shift;  // SHIFTTIME; nothing: NULL
    std::string text;          // PROGRAM.TEXT, stored as given (bytes)
    Date date{2025, 8, 4};
    std::optional<std::string> subvariant;  // SUBVARIANT; nothing: NULL
    std::optional<std::string> category;    // KATEGORY; nothing: NULL
    std::optional<int> num;                 // NUM; nothing: NULL
    std::optional<std::string> fileName;    // FILENAME; nothing: NULL
};

// One P row; texts UTF-8.
struct ItemRow {
    Date date{2025, 8, 4};
    std::string time;
    std::string title;
    std::string type;
    std::string name;
};

// Both insert into the application transaction, uncommitted.
inline void addProgramme(Database& db, const ProgrammeRow& p) {
    const auto text = [](const std::optional<std::string>& v) {
        return v ? Value::text(cp(*v)) : Value::null();
    };
    const auto number = [](const std::optional<int>& v) {
        return v ? Value::integer(*v) : Value::null();
    };
    db.execute(
        "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TEXT, STATUS, TYPES, "
        "SHIFTTIME, SUBVARIANT, KATEGORY, NUM, FILENAME) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?)",
        {Value::integer(p.key), Value::date(p.date), Value::text(cp(p.channel)),
         Value::text(p.variant), Value::blob(p.text), text(p.status), Value::text(p.types),
         number(p.shift), text(p.subvariant), text(p.category), number(p.num), text(p.fileName)});
}

inline void addItems(Database& db, int64_t key, const std::vector<ItemRow>& items) {
    for (const ItemRow& item : items)
        db.execute(
            "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (?, ?, "
            "?, ?, ?, ?, '')",
            {Value::integer(key), Value::date(item.date), Value::blob(cp(item.time)),
             Value::blob(cp(item.title)), Value::text(cp(item.type)), Value::blob(cp(item.name))});
}

// One REPL row (a replacement rule of `category`); texts UTF-8.
inline void addRule(Database& db, const std::string& category, int num, const std::string& pattern,
                    const std::string& replacement) {
    db.execute("insert into REPL (NAME, TEXT, REPL, NUM) values (?, ?, ?, ?)",
               {Value::text(cp(category)), Value::text(cp(pattern)), Value::text(cp(replacement)),
                Value::integer(num)});
}

// One SOKR row (an abbreviation rule); texts UTF-8, no zone: NULL.
inline void addSokr(Database& db, int prior, const std::string& find, const std::string& type,
                    std::optional<std::string> zone, const std::string& action) {
    db.execute(
        "insert into SOKR (FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND) values (?, ?, ?, ?, ?)",
        {Value::text(cp(find)), Value::text(cp(type)), Value::integer(prior),
         Value::text(cp(action)), zone ? Value::text(*zone) : Value::null()});
}

// The stored status of a programme, UTF-8; nothing for NULL or no row.
inline std::optional<std::string> statusOf(Database& db, int64_t key) {
    const QueryResult r =
        db.query("select STATUS from PROGRAM where DATEKEY = ?", {Value::integer(key)});
    if (r.rows.empty() || r.rows[0][0].isNull())
        return std::nullopt;
    return cp1251ToUtf8(r.rows[0][0].asText());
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
