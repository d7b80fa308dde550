#pragma once

// Opening one programme in the viewer, up to the show: what the list
// window's "Просмотреть программу" does before the viewer appears, for the
// window and for mirvaly-doc alike. Keyed by the programme key, so nothing
// depends on where the list's cursor is by then.

#include <cstdint>
#include <string>

#include "common/user_prompts.h"
#include "store/database.h"

namespace mirvaly {

struct OpeningResult {
    bool opened = false;       // false: refused, the prompt was shown, nothing changed
    std::string documentName;  // "(" VARIANT ") " CHENELID: the caption and save name
};

// Refuses, through `prompts` (one OK button, topmost), a programme that is
// not fetched yet (STATUS NULL or empty, and a key with no row, as an empty
// list has none) with "Программа еще не загружена с сервера." captioned
// "Просмотреть файл нельзя.", and an attached file (TYPES "FIL") with
// "Программа вложена файлом (сохраните на диск и откройте соответствующей
// программой)." captioned "Просмотреть файл нельзя!". Otherwise marks the
// programme "Просмотрен." unless it is "Выгружен в файл." (not committed:
// the next commit of the application transaction does that) and returns
// its document name. Database errors throw DatabaseError.
OpeningResult prepareProgrammeOpening(Database& database, UserPrompts& prompts, int64_t key);

// The viewer's caption and save name for the gluing of the list's date:
// "Склейка " + the date list's text.
std::string gluingDocumentName(const std::string& dateText);

}  // namespace mirvaly
