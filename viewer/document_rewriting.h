#pragma once

// The viewer's rule-driven rewriting of its document: automatic replacement
// by a category of REPL rules ("Выполнить автозамену"), the abbreviated
// variant ("Сократить программу", "Сокращенка ") and find and replace over
// one column ("Найти и заменить"). The rewriting itself is textproc's
// (auto_replace.h, abbreviation.h, find_replace.h); these operations read
// the rules from the store, take the undo copies, and change the document
// through its own calls, so its listener hears of every change.
//
// Nothing is written to the store. Database errors throw DatabaseError; the
// document is then as it was before the operation, apart from an undo copy
// already taken.

#include <string>
#include <string_view>

#include "common/user_prompts.h"
#include "store/database.h"
#include "textproc/abbreviation.h"
#include "textproc/auto_replace.h"
#include "textproc/find_replace.h"
#include "viewer/programme_document.h"

namespace mirvaly {

// The rules of the replacement category `category`: "select * from REPL
// where NAME = ? order by NUM " with the name bound (so any name works, a
// quote in it too); TEXT and REPL, NULL read as empty, in NUM order (rules
// of equal NUM as the store returns them).
ReplacementRules loadReplacementRules(Database& database, std::string_view category);

// The abbreviation rule cache as the abbreviation takes it.
SokrRules sokrRules(const SokrRuleCache& cache);

// What "Выполнить автозамену" did.
enum class AutoReplaceOutcome {
    NoCategory,  // no category exists: the person was told, nothing changed
    Table,       // the table procedure ran
    Text,        // the text procedure ran
};

// "Выполнить автозамену" (SpeedButton2Click) with the chosen category
// (selectedCategory()). With no category at all, informs `prompts` with
// "Сначала создайте хотябы одну категорию в редакторе автозамены слов!" and
// stops. Otherwise, by the mode:
// - table: the rows go into SGUndo, then the category's rules rewrite the
//   column of the current cell (the full title when the current cell lies
//   left of it), every row to the last, the trailing one included; in the
//   full title each non-empty cell gets a closing period (auto_replace.h);
// - text: word wrap off, the text into TextUndo, the clean-up pass (lines
//   shorter than 2 bytes deleted, the others through CleanAndShiftText with
//   shift 0, clean-up 1 and "."), the rules over the whole text as one
//   subject, the subject back as lines (a lone LF starts a line), word wrap
//   as it was. A "Del" rule deletes the lines it matches.
AutoReplaceOutcome autoReplaceDocument(ProgrammeDocument& document, Database& database,
                                       UserPrompts& prompts);

// "Сократить программу" (SokrStartClick): the abbreviated variant over grid
// rows 1 to the last by the document's rule cache, then the replacement rules
// of the category "SOKR" over every short title. Only the type and short
// title columns change; no undo copy is taken; the mode stays.
void abbreviateDocument(ProgrammeDocument& document, Database& database);

// "Сокращенка " (N13Click): the text view becomes one line per grid row
// (time, type and short title, abbreviation.h) and the document goes to text
// mode. Works on whatever the grid holds, abbreviated or not.
void showAbbreviatedText(ProgrammeDocument& document);

// "Найти и заменить" (SpeedButton1Click) once the dialog has given its texts
// and mode: in table mode, the rule (findText, replaceText) over the current
// cell's column, every row to the last; each row becomes the current cell
// while it is examined; in Confirm mode each changed cell is asked about
// through `prompts` (find_replace.h); the row current before the run is
// current again at the end. In text mode, or with ReplaceMode::Closed,
// nothing happens.
FindReplaceResult findAndReplaceInDocument(ProgrammeDocument& document, std::string_view findText,
                                           std::string_view replaceText, ReplaceMode mode,
                                           UserPrompts& prompts);

}  // namespace mirvaly
