/*
 * Reads a programme's PROGRAM row and loads it into a ProgrammeDocument, either its stored text or
 * its P items as grid rows plus matching text lines. readProgramme gives the record and
 * loadingShift the hours to shift by. loadProgramme stores the key and the shift, then picks
 * loadText or loadItems by TYPES. Both loaders pass times and titles through shiftedForShow, which
 * changes nothing when the shift is 0.
 */
#include "viewer/programme_loader.h"

#include "output/clean_and_shift.h"

namespace mirvaly {
namespace {

void loadText(ProgrammeDocument& document, Database& database, int64_t key, int shift) {
    const QueryResult result =
        database.query("select TEXT from PROGRAM where DATEKEY = " + std::to_string(key));
    // No PROGRAM row leaves the text view as it was before the call.
    if (result.rows.empty())
        return;
    document.setText(shiftedForShow(result.rows[0][0].asText(), shift));
}

void loadItems(ProgrammeDocument& document, Database& database, const ProgrammeRecord& programme,
               int shift) {
    // ANONS is not shown, so it is not read: of the item's columns only
    // those the grid takes.
    const QueryResult result =
        database.query("select DATEPROG, EFIRTIME, TEXT, TYPES, NAME from P where DATEKEY = " +
                       std::to_string(programme.key) + " order by ID ");
    const int date = result.column("DATEPROG");
    const int time = result.column("EFIRTIME");
    const int title = result.column("TEXT");
    const int type = result.column("TYPES");
    const int name = result.column("NAME");
    GridRows rows;
    rows.reserve(result.rows.size() + 1);
    TextLines lines;
    lines.reserve(result.rows.size());
    for (const Row& item : result.rows) {
        GridRow& row = rows.emplace_back();
        // rows.size() is read after emplace_back, so the first item is numbered "1" and the third
        // "3".
        row[kColNumber] = std::to_string(rows.size());
        row[kColDate] = item.at(date).asText();
        row[kColTime] = shiftedForShow(item.at(time).asText(), shift);
        row[kColFullTitle] = shiftedForShow(item.at(title).asText(), shift);
        row[kColType] = item.at(type).asText();
        row[kColShortTitle] = shiftedForShow(item.at(name).asText(), shift);
        row[kColChannel] = programme.chenelId;
        // The line is built from the already shifted time and title. When both are empty,
        // appendLines turns the empty text into one empty line, so each item still adds a line.
        appendLines(lines, row[kColTime].empty() ? row[kColFullTitle]
                                                 : row[kColTime] + " " + row[kColFullTitle]);
    }
    // With 3 items setRows gets 4 rows, which gives rowCount() 5, the items + 2 the header
    // promises.
    rows.emplace_back();  // the trailing empty row
    document.setRows(std::move(rows));
    document.setTextLines(std::move(lines));
}

}  // namespace

std::optional<ProgrammeRecord> readProgramme(Database& database, int64_t key) {
    const QueryResult result = database.query(
        "select STATUS, TYPES, VARIANT, CHENELID, SHIFTTIME from PROGRAM where DATEKEY = ?",
        {Value::integer(key)});
    if (result.rows.empty())
        return std::nullopt;
    const Row& row = result.rows[0];
    ProgrammeRecord programme;
    programme.key = key;
    // Only STATUS keeps NULL apart from empty text; the other text columns take whatever asText
    // gives.
    if (!row[0].isNull())
        programme.status = row[0].asText();
    programme.types = row[1].asText();
    programme.variant = row[2].asText();
    programme.chenelId = row[3].asText();
    programme.shiftTime = static_cast<int>(row[4].asInteger());
    return programme;
}

// Times, titles and the text of a programme with a time-zone shift pass
// through the clean-up routine with the clean-up itself off.
std::string shiftedForShow(std::string text, int shift) {
    // A zero shift returns the text untouched and skips the clean-up routine entirely.
    if (shift == 0)
        return text;
    return CleanAndShiftText(text, shift, 0, '.');
}

int loadingShift(const ProgrammeRecord& programme, bool shiftTimeChecked) {
    return shiftTimeChecked ? programme.shiftTime : 0;
}

void loadProgramme(ProgrammeDocument& document, Database& database,
                   const ProgrammeRecord& programme, bool shiftTimeChecked) {
    const int shift = loadingShift(programme, shiftTimeChecked);
    // The key and shift are set before the TYPES test, so a programme of any other TYPES still
    // records them while loading nothing.
    document.setProgrammeKey(programme.key);
    document.setAppliedShift(shift);
    if (programme.types == "TXT")
        loadText(document, database, programme.key, shift);
    else if (programme.types == "TAB")
        loadItems(document, database, programme, shift);
}

}  // namespace mirvaly
