#include "app/marked_export_controller.h"

#include <vector>

namespace mirvaly {

void MarkedExportController::exportMarked() {
    ProgrammeList& list = m_list.programmeList();
    std::vector<int64_t> keys;
    for (const int row : list.markedRows())
        keys.push_back(list.key(row));
    ExportSettings settings;
    settings.fileFormat = m_settings.fileFormat;
    settings.shiftTime = m_settings.shiftTimeAuto;
    settings.folder = m_startFolder;
    m_report = {};
    try {
        m_report = exportProgrammes(m_database, keys, settings, m_prompts);
    } catch (...) {
        // The list is usable again before the error that ended the export is
        // shown; should the re-read fail too, that error is the one to see.
        try {
            rereadKeepingPosition(m_list);
        } catch (...) {
        }
        throw;
    }
    m_startFolder = m_report.folder;
    rereadKeepingPosition(m_list);
}

}  // namespace mirvaly
