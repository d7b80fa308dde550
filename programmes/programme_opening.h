#pragma once

// Opening the list's current programme, up to the viewer, and the names the
// viewer's document takes.

#include <string>

#include "common/user_prompts.h"
#include "programmes/programme_list.h"
#include "store/database.h"

namespace mirvaly {

// Refuses a programme that is not fetched yet (also an empty list) or that is
// an attached file, each with its message; otherwise marks it "Просмотрен."
// (unless it was exported) without committing and returns true: the viewer
// is to be shown.
bool prepareOpening(ProgrammeList& list, Database& database, UserPrompts& prompts);

// The viewer's file name and caption for one programme: "(" VARIANT ") " CHENELID.
std::string programmeDocumentName(const ProgrammeList& list, int row);
// ... and for the gluing of the shown date: "Склейка " + date text.
std::string gluingDocumentName(const ProgrammeList& list);

}  // namespace mirvaly
