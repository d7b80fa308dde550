// "mirvaly-service import-xmltv" seen from outside: the catalogue it writes,
// what it says, its exit status.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/codec.h"
#include "server/catalogue.h"

namespace mirvaly::reference {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string out;  // standard output, then standard error
};

class ImportXmltvCommand : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("mirvaly_import_test_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    ToolRun run(const std::string& args) {
        ToolRun r;
        const std::string command = std::string("'") + MIRVALY_SERVICE_BIN + "' import-xmltv " +
                                    args + " 2>'" + (m_dir / "err").string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            r.out.append(buffer, n);
        r.status = pipe ? pclose(pipe) : -1;
        std::ifstream err(m_dir / "err");
        r.out += std::string(std::istreambuf_iterator<char>(err), {});
        return r;
    }

    fs::path m_dir;
};

TEST_F(ImportXmltvCommand, WritesACatalogueTheServiceLoads) {
    const fs::path dir = m_dir / "catalogue";
    const ToolRun r = run("'" MIRVALY_XMLTV_WEEK "' '" + dir.string() +
                          "' --start 07.12.2026 --subscriber 'редакция'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "wrote 5 programmes, 162 items to " + dir.string() +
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
    ToolRun r = run("'" + (m_dir / "bad.xml").string() + "' '" + dir.string() + "'");
    EXPECT_EQ(WEXITSTATUS(r.status), 1);
    EXPECT_EQ(r.out, "mirvaly-service: " + (m_dir / "bad.xml").string() +
                         " is refused: line 4: Opening and ending tag mismatch.\n");
    EXPECT_FALSE(fs::exists(dir));

    r = run("'" + (m_dir / "missing.xml").string() + "' '" + dir.string() + "'");
    EXPECT_EQ(WEXITSTATUS(r.status), 1);
    EXPECT_NE(r.out.find("cannot read"), std::string::npos) << r.out;

    for (const char* args : {"", "only-a-file", "f d --start 31.02.2026", "f d --start",
                             "f d --subscriber", "f d --weeks 2"}) {
        r = run(args);
        EXPECT_EQ(WEXITSTATUS(r.status), 2) << args;
        EXPECT_NE(r.out.find("usage:"), std::string::npos) << args;
    }
    EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
}  // namespace mirvaly::reference
