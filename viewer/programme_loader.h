#pragma once

// Reading one programme from the store by its key, and loading it into the
// document as the viewer's show step does.

#include <cstdint>
#include <optional>
#include <string>

#include "store/database.h"
#include "viewer/programme_document.h"

namespace mirvaly {

// The columns of a PROGRAM row that opening and loading read (not TEXT,
// which may be a large attached file; loadProgramme reads it when needed).
struct ProgrammeRecord {
    int64_t key = 0;
    std::optional<std::string> status;  // NULL kept apart from ""
    std::string types;                  // "TAB", "TXT", "FIL" or anything else
    std::string variant;
    std::string chenelId;
    int shiftTime = 0;  // NULL reads as 0
};

// The row of PROGRAM with DATEKEY = key; nothing when there is none.
// Database errors throw DatabaseError.
std::optional<ProgrammeRecord> readProgramme(Database& database, int64_t key);

// The broadcast-time shift that loading applies: the programme's SHIFTTIME
// when it is not 0 and the ShiftTime option is ticked, else 0.
int loadingShift(const ProgrammeRecord& programme, bool shiftTimeChecked);

// A time or title as the viewer shows it: through CleanAndShiftText (shift,
// clean-up 0, separator ".") when `shift` is not 0, else as stored.
std::string shiftedForShow(std::string text, int shift);

// Loads the programme into a document that resetForShow() has emptied:
// - "TXT": the text view receives PROGRAM.TEXT, through CleanAndShiftText
//   (shift, clean-up 0, separator ".") when there is a shift;
// - "TAB": the items of P with DATEKEY = key in ascending ID; the k-th item
//   fills grid row k (number k, date "dd.mm.yyyy", time, full title,
//   type, short title, the programme's CHENELID), time and titles through
//   CleanAndShiftText when there is a shift, and adds the text line
//   "time title" (or the title alone when the time is empty); the row count
//   ends at items + 2;
// - any other TYPES loads nothing.
// The document's programme key and applied shift are set. Database errors
// throw DatabaseError.
void loadProgramme(ProgrammeDocument& document, Database& database,
                   const ProgrammeRecord& programme, bool shiftTimeChecked);

}  // namespace mirvaly
