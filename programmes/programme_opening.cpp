/*
 * Decides whether the list's current programme may be opened in the viewer, and names the viewer's
 * document. prepareOpening checks the current row's STATUS and then its TYPES. A row that fails
 * either check gets its message and false. Otherwise it rewrites the row's status in PROGRAM,
 * matched by the row's key, and returns true. The two name functions only join row fields or the
 * selected date into text.
 */
#include "programmes/programme_opening.h"

#include "common/codec.h"

namespace mirvaly {
namespace {

const char* const kNotFetchedText = "Программа еще не загружена с сервера.";
const char* const kNotFetchedCaption = "Просмотреть файл нельзя.";
const char* const kAttachedFileText =
    "Программа вложена файлом (сохраните на диск и откройте соответствующей программой).";
const char* const kAttachedFileCaption = "Просмотреть файл нельзя!";

}  // namespace

bool prepareOpening(ProgrammeList& list, Database& database, UserPrompts& prompts) {
    const int row = list.currentRow();
    // An empty STATUS is taken as not fetched yet. This check runs before the type check, so an
    // unfetched attached file gets the not-fetched message.
    if (list.field(row, "STATUS").asText().empty()) {
        prompts.inform(cp(kNotFetchedText), cp(kNotFetchedCaption), PromptIcon::None, true);
        return false;
    }
    if (list.field(row, "TYPES").asText() == "FIL") {
        prompts.inform(cp(kAttachedFileText), cp(kAttachedFileCaption), PromptIcon::None, true);
        return false;
    }
    // The key goes into the statement as the digits std::to_string gives, so only a number is
    // spliced into the SQL. The NOT LIKE condition leaves a programme already marked as exported
    // with that status.
    database.execute(cp("update PROGRAM set STATUS = 'Просмотрен.'  where DATEKEY = ") +
                     std::to_string(list.key(row)) +
                     cp(" and STATUS NOT LIKE('Выгружен в файл.') "));
    return true;
}

std::string programmeDocumentName(const ProgrammeList& list, int row) {
    // For VARIANT "2" and CHENELID "5" the name is "(2) 5".
    return "(" + list.field(row, "VARIANT").asText() + ") " + list.field(row, "CHENELID").asText();
}

std::string gluingDocumentName(const ProgrammeList& list) {
    return cp("Склейка ") + list.selectedDate();
}

}  // namespace mirvaly
