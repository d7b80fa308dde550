#pragma once

// The main window's part in the flows, without the window: a real
// ProgrammeList over the test's store, a status log, and the title and the
// number of re-reads for the test to look at.

#include <string>

#include "common/status_log.h"
#include "programmes/programme_list_host.h"

namespace mirvaly::test {

class ListHost : public ProgrammeListHost {
public:
    ListHost(Database& db, StatusLog& log) : list(db), m_log(log) {}
    ProgrammeList& programmeList() override { return list; }
    void refilter() override {
        ++refilters;
        list.filter();
    }
    void restoreListPosition() override { list.restorePosition(); }
    StatusLog& statusLog() override { return m_log; }
    void setWindowTitle1251(const std::string& text) override { title = text; }

    ProgrammeList list;
    std::string title;
    int refilters = 0;

private:
    StatusLog& m_log;
};

}  // namespace mirvaly::test
