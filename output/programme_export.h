#pragma once

// The export of the marked programmes ("Выгрузить отмеченные программы в
// файлы"): every programme named is written to a file of its own and marked
// "Выгружен в файл.". The list's part (which rows are marked, the re-read at
// the end) is the caller's; this works on programme keys and the store.
//
// For each key, in the order given:
// - The file name. A FILENAME of 2 or more characters makes the programme an
//   attached file, named FILENAME trimmed and reduced to a plain name
//   (plainFileName); it is written byte for byte (PROGRAM.TEXT), without
//   format, header or shift. Otherwise the name is CHENELID + "_" + VARIANT +
//   " " + SUBVARIANT, trimmed, made a plain name by composedFileName, plus the
//   format's extension. A name that leaves nothing is refused with a message;
//   the programme is passed over.
// - The folder. The first programme that gets that far is offered in the
//   save dialog (opened in `folder`); the folder of the path chosen becomes
//   the export's folder, and cancelling passes that programme over. The
//   others are written into the export's folder under their own names, so a
//   name from the service never reaches outside it. A path chosen in a
//   dialog has had its overwrite question there.
// - A file of that name that exists: "Файл с таким именем уже существует."
//   captioned "Перезаписать файл?"; Yes overwrites, No offers the save
//   dialog with the name, and cancelling it passes the programme over.
// - The document: the items of P in ID order as EFIRTIME + " " + TEXT (TEXT
//   alone for an empty time, nothing trimmed), or PROGRAM.TEXT when there
//   are no items; with SHIFTTIME not 0 and the ShiftTime tick, the time-zone
//   header and then the text through CleanAndShiftText(text, SHIFTTIME, 0,
//   "."). Written in the format of FileFormat (output/document_format.h).
// - The status: "Выгружен в файл." unless it is so already (a NULL status
//   stays NULL), in the application transaction, not committed.
//
// A file that cannot be written stops the export with a message naming the
// file and the reason; the programmes written before it keep their status.
// Texts are Windows-1251; paths are bytes as the file system takes them.
// Database errors throw DatabaseError.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/user_prompts.h"
#include "store/database.h"

namespace mirvaly {

// What is done with a file of the name that exists already.
enum class ExistingFile {
    Ask,        // the question, and the save dialog after No (the list window)
    Overwrite,  // replaced without asking
    Keep,       // left as it is, the programme passed over (reported as KeptExisting)
};

struct ExportSettings {
    int fileFormat = 0;     // FileFormat: 0 TXT, 1 RTF, 2 DOS; others as TXT
    bool shiftTime = true;  // the tick of ShiftTime
    std::string folder;     // where the first dialog opens; the export's folder until one is chosen
                            // ("" the current folder)
    bool askForFirst = true;  // false: no dialog, every programme straight into `folder`
    ExistingFile existing = ExistingFile::Ask;
};

enum class ExportStep {
    Written,       // the file is written and the status set
    Missing,       // no programme with the key
    BadName,       // the name leaves nothing: told
    Cancelled,     // a save dialog was cancelled
    KeptExisting,  // the file exists and ExistingFile::Keep left it
    WriteFailed,   // the file could not be written: told, the export stopped here
};

struct ExportedProgramme {
    int64_t key = 0;
    ExportStep step = ExportStep::Written;
    std::string path;  // the file written or meant (empty when there was none)
};

struct ExportReport {
    std::vector<ExportedProgramme> programmes;  // one per key handled, in order
    bool stopped = false;                       // a write failed; later keys were not handled
    std::string folder;  // the export's folder at the end: the one a dialog chose, else `folder`
    int count(ExportStep step) const;
};

ExportReport exportProgrammes(Database& database, const std::vector<int64_t>& keys,
                              const ExportSettings& settings, UserPrompts& prompts);

// The time-zone header put before a shifted document: three lines, the
// second "смещение: " + hours + " ч. относительно МСК. ", the third empty,
// each ended by LF.
std::string timeZoneHeader(int hours);

// The document of one programme as the export writes it (not an attached
// file): its lines. Nothing when there is no such programme.
std::optional<std::vector<std::string>> exportDocumentLines(Database& database, int64_t key,
                                                            bool shiftTime);

// A FILENAME from the service as a name in the export's folder: the last
// component after any "/", "\" or ":", without control characters and the
// characters file systems refuse (< > " | ? *), blanks trimmed and trailing
// dots dropped. Nothing when no name is left (".." included).
std::optional<std::string> plainFileName(std::string_view name);
// A name the export composed from the channel: every separator and refused
// character becomes "_", so nothing of the channel's name is lost; the same
// final checks as plainFileName.
std::optional<std::string> composedFileName(std::string_view name);

}  // namespace mirvaly
