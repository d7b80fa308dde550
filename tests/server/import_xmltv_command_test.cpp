// "mirvaly-service import-xmltv" seen from outside: the catalogue it writes,
// what it says, its exit status.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/codec.h"
#include "server/catalogue.h"
#include "tests/support/process_run.h"

namespace mirvaly::reference {
namespace {

namespace fs = std::filesystem;

// Each test gets a scratch directory under the system temp folder, named by the process id and
// removed with everything in it afterwards.
class ImportXmltvCommand : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("mirvaly_import_test_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Puts import-xmltv in front of the given arguments and runs the service binary named by
    // MIRVALY_SERVICE_BIN.
    test::ProcessRun run(std::vector<std::string> args) {
        args.insert(args.begin(), "import-xmltv");
        return test::runProcess(MIRVALY_SERVICE_BIN, args);
    }

    fs::path m_dir;
};

// The week file named by MIRVALY_XMLTV_WEEK decides the counts in the output. The catalogue
// written is then loaded back and checked for the same five programmes and the given subscriber.
TEST_F(ImportXmltvCommand, WritesACatalogueTheServiceLoads) {
    const fs::path dir = m_dir / "catalogue";
    const test::ProcessRun r = run(
        {MIRVALY_XMLTV_WEEK, dir.string(), "--start", "07.12.2026", "--subscriber", "редакция"});
    EXPECT_EQ(r.exitCode, 0) << r.output();
    EXPECT_EQ(r.output(),
              "wrote 5 programmes, 162 items to " + dir.string() +
                  "\n"
                  "mirvaly-service: warning: 77 characters that Windows-1251 lacks were "
                  "transliterated\n"
                  "mirvaly-service: warning: 42 characters that Windows-1251 lacks were "
                  "replaced by '?'\n");
    const Catalogue c = loadCatalogue(dir);
    ASSERT_EQ(c.programmes.size(), 5u);
    EXPECT_EQ(c.programmes[0].channel, cp("Первый канал"));
    EXPECT_EQ(c.subscribers, std::vector<std::string>{cp("редакция")});
}

TEST_F(ImportXmltvCommand, RefusesWhatItCannotRead) {
    std::ofstream(m_dir / "bad.xml")
        << "<?xml version=\"1.0\"?>\n<tv>\n<channel id=\"a.b\">\n</tv>\n";
    const fs::path dir = m_dir / "catalogue";
    test::ProcessRun r = run({(m_dir / "bad.xml").string(), dir.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output(), "mirvaly-service: " + (m_dir / "bad.xml").string() +
                              " is refused: line 4: Opening and ending tag mismatch.\n");
    // A refused file leaves no catalogue directory behind.
    EXPECT_FALSE(fs::exists(dir));

    r = run({(m_dir / "missing.xml").string(), dir.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output().find("cannot read"), std::string::npos) << r.output();

    // Wrong argument lists exit with 2 and print usage, unlike the exit status 1 for a file that
    // cannot be read or parsed. The lists are: no arguments, a file alone, an impossible date,
    // options missing their value, and --weeks.
    const std::vector<std::string> bad[] = {{},
                                            {"only-a-file"},
                                            {"f", "d", "--start", "31.02.2026"},
                                            {"f", "d", "--start"},
                                            {"f", "d", "--subscriber"},
                                            {"f", "d", "--weeks", "2"}};
    for (const std::vector<std::string>& args : bad) {
        r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.size();
        EXPECT_NE(r.output().find("usage:"), std::string::npos) << r.output();
    }
    EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
}  // namespace mirvaly::reference
