// The refresh controller's wiring of the self-update: a refresh that meets the
// reference service's notice of a new version downloads it beside the
// program, starts it and asks for the end, after which the controller takes
// no more requests; without a launcher the refresh just ends.

#include "app/service_refresh_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/program_files.h"
#include "server/reference_service.h"
#include "sync/executable_header.h"
#include "tests/support/list_host.h"
#include "tests/support/platform_fakes.h"
#include "tests/support/recording_status_log.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "tests/support/temp_folder.h"

namespace mirvaly {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads the first kExecutableHeadSize bytes of this test binary; if the file is shorter, the
// unread tail stays as the zero bytes the string was filled with.
std::string ownHead() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::string head(kExecutableHeadSize, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    return head;
}

class ControllerRig {
public:
    // Members initialise in declaration order, so the public newProgram is built before m_service,
    // whose catalogue() reads it. Binding to port 0 lets the system pick a free port, and
    // settingsFor points both hosts at it.
    explicit ControllerRig(bool withLauncher)
        : m_service(catalogue()),
          m_settings(settingsFor(m_service.bind("127.0.0.1", 0))),
          m_list(m_db.db(), m_status),
          m_controller(m_settings, m_db.db(), m_list, m_prompts, m_program / kExecutableFileName,
                       {{}, {}, withLauncher ? &launcher : nullptr, [this] { ++endRequests; }}) {
        // The file at the controller's program path holds this binary's head.
        std::ofstream(m_program / kExecutableFileName, std::ios::binary) << ownHead();
        // The service answers on its own thread until the destructor stops it; stop must come
        // before join, or join would wait on listen() forever.
        m_serving = std::thread([this] { m_service.listen(); });
        // Bounds each wait on the service, so a silent service fails the test after 10 s instead
        // of hanging it.
        m_controller.transport().setReceiveTimeout(10s);
        m_prompts.answers.push_back(PromptAnswer::Yes);  // the start-up question
    }
    ~ControllerRig() {
        m_service.stop();
        m_serving.join();
    }

    ServiceRefreshController& controller() { return m_controller; }
    Database& db() { return m_db.db(); }
    const test::ScriptedPrompts& prompts() const { return m_prompts; }
    std::string downloadPath() const { return m_program / kUpdateFileName; }

    test::FakeLauncher launcher;
    int endRequests = 0;
    // The head followed by 5000 bytes of 0x90, so the download's size (kExecutableHeadSize + 5000)
    // can be checked exactly.
    std::string newProgram = ownHead() + std::string(5000, '\x90');

private:
    static AppSettings settingsFor(int port) {
        AppSettings s;
        s.primaryHost = s.alternateHost = "127.0.0.1:" + std::to_string(port);
        s.connection.host = s.primaryHost;
        return s;
    }
    reference::Catalogue catalogue() const {
        reference::Catalogue c;
        c.newVersion = reference::NewVersion{18, newProgram, 2000};
        return c;
    }

    test::TempFolder m_program;
    test::TempDatabase m_db;
    reference::ReferenceService m_service;
    AppSettings m_settings;
    std::thread m_serving;
    test::RecordingStatusLog m_status;
    test::ListHost m_list;
    test::ScriptedPrompts m_prompts;
    ServiceRefreshController m_controller;
};

// The queued Yes answer lets startupPrompt run a refresh, which meets the catalogue's new version.
TEST(ServiceRefreshController, ANewVersionIsDownloadedStartedAndEndsTheProgram) {
    ControllerRig rig(true);
    rig.controller().startupPrompt();

    ASSERT_EQ(rig.launcher.started.size(), 1u);
    EXPECT_EQ(rig.launcher.started[0].program, rig.downloadPath());
    EXPECT_EQ(rig.endRequests, 1);
    EXPECT_EQ(fs::file_size(rig.downloadPath()), rig.newProgram.size());
    EXPECT_FALSE(rig.db().isOpen());
    // The store is closed for the end: nothing more runs on it.
    const size_t prompts = rig.prompts().recorded.size();
    // After the end request, none of these three calls may prompt or start anything.
    rig.controller().refresh();
    rig.controller().refetchCurrent();
    rig.controller().resetStore();
    EXPECT_EQ(rig.prompts().recorded.size(), prompts);
    EXPECT_EQ(rig.launcher.started.size(), 1u);
}

// With no launcher, nothing is written beside the program and no end is requested. The store stays
// open, and a second refresh reports the same notice again.
TEST(ServiceRefreshController, WithoutALauncherTheNoticeJustEndsTheRefresh) {
    ControllerRig rig(false);
    rig.controller().startupPrompt();

    EXPECT_FALSE(fs::exists(rig.downloadPath()));
    EXPECT_EQ(rig.endRequests, 0);
    EXPECT_TRUE(rig.db().isOpen());
    EXPECT_EQ(rig.controller().flow().refresh(), RefreshFlow::Outcome::NewVersion);
}

}  // namespace
}  // namespace mirvaly
