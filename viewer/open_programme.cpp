/*
 * Decides whether a programme can be opened, by key: it refuses through a prompt when the row is
 * missing, unfetched or an attached file. Otherwise it sets the status to viewed and returns the
 * document name.
 */
#include "viewer/open_programme.h"

#include "common/codec.h"
#include "viewer/programme_loader.h"

namespace mirvaly {
namespace {

const char* const kNotFetchedText = "Программа еще не загружена с сервера.";
const char* const kNotFetchedCaption = "Просмотреть файл нельзя.";
const char* const kAttachedFileText =
    "Программа вложена файлом (сохраните на диск и откройте соответствующей программой).";
const char* const kAttachedFileCaption = "Просмотреть файл нельзя!";

}  // namespace

OpeningResult prepareProgrammeOpening(Database& database, UserPrompts& prompts, int64_t key) {
    const std::optional<ProgrammeRecord> programme = readProgramme(database, key);
    // A missing row, a NULL status and an empty status are all refused the same way.
    if (!programme || !programme->status || programme->status->empty()) {
        prompts.inform(cp(kNotFetchedText), cp(kNotFetchedCaption), PromptIcon::None, true);
        return {};
    }
    if (programme->types == "FIL") {
        prompts.inform(cp(kAttachedFileText), cp(kAttachedFileCaption), PromptIcon::None, true);
        return {};
    }
    // The key is spliced in as integer text. The NOT LIKE condition keeps the status of exported
    // programmes.
    database.execute(cp("update PROGRAM set STATUS = 'Просмотрен.'  where DATEKEY = ") +
                     std::to_string(key) + cp(" and STATUS NOT LIKE('Выгружен в файл.') "));
    // A variant "A" with channel "ORT" gives "(A) ORT".
    return {true, "(" + programme->variant + ") " + programme->chenelId};
}

std::string gluingDocumentName(const std::string& dateText) {
    return cp("Склейка ") + dateText;
}

}  // namespace mirvaly
