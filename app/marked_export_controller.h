#pragma once

// "Выгрузить отмеченные программы в файлы" (N5) over the main window's list:
// the keys of the marked rows, first row to last, read before anything is
// asked; the export of output/programme_export.h in the format and with the
// ShiftTime tick of the settings; then the list re-read at its position,
// however the export ended, so that "Выгружен в файл." shows and the list
// stays usable.

#include <string>

#include "app/main_window_hooks.h"
#include "common/app_settings.h"
#include "common/user_prompts.h"
#include "output/programme_export.h"
#include "programmes/programme_list_host.h"
#include "store/database.h"

namespace mirvaly {

class MarkedExportController : public ExportController {
public:
    // The collaborators outlive the controller. `startFolder` is where the
    // first save dialog opens and where the programmes go when it is
    // cancelled (the program's working folder); from then on the folder the
    // last export chose, as the dialog would have left the current folder.
    MarkedExportController(ProgrammeListHost& list, Database& database, const AppSettings& settings,
                           UserPrompts& prompts, std::string startFolder)
        : m_list(list),
          m_database(database),
          m_settings(settings),
          m_prompts(prompts),
          m_startFolder(std::move(startFolder)) {}

    void exportMarked() override;
    // What the last export did.
    const ExportReport& lastReport() const { return m_report; }

private:
    ProgrammeListHost& m_list;
    Database& m_database;
    const AppSettings& m_settings;
    UserPrompts& m_prompts;
    std::string m_startFolder;
    ExportReport m_report;
};

}  // namespace mirvaly
