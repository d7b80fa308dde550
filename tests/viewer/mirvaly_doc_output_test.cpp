// mirvaly-doc's output steps as a separate process on a real store: save in
// the three formats (RTF read back by unrtf), pdf read back by pdftotext, and
// export with the statuses it commits, the files it keeps and --force.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/codec.h"
#include "doc_tool.h"
#include "tests/support/rtf_reading.h"
#include "tests/support/temp_database.h"
#include "tests/support/temp_folder.h"
#include "viewer_fixtures.h"

namespace mirvaly {
namespace {

using namespace test;
namespace fs = std::filesystem;

class MirvalyDocOutput : public ::testing::Test {
protected:
    void SetUp() override {
        addProgramme(store.db(), ProgrammeRow(100).withChannel("Первый").withShift(2));
        addItems(store.db(), 100,
                 {{{2025, 8, 4}, "6:00", " Новости ", "Инфо", "Новости"},
                  {{2025, 8, 4}, "", "Погода", "", ""},
                  {{2025, 8, 5}, "23.30", "Кино", "Фильм", "Кино"}});
        addProgramme(store.db(), ProgrammeRow(200).withChannel("НТВ").withTypes("TXT").withText(
                                     cp("Утро\r\nДень")));
        addProgramme(store.db(), ProgrammeRow(300).withTypes("FIL").withText("%PDF").withFileName(
                                     "../../week.pdf"));
        store.close();  // the engine lets one process at a time hold the file
    }

    ProcessRun doc(std::vector<std::string> steps, std::vector<std::string> options = {}) {
        return runDoc(store.path(), steps, options);
    }
    std::string read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        EXPECT_TRUE(f) << path;
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::optional<std::string> status(int64_t key) { return storedStatus(store.path(), key); }

    TempDatabase store;
    TempFolder out;
};

TEST_F(MirvalyDocOutput, SaveWritesTheOutputLinesOfTheCurrentColumn) {
    const ProcessRun r = doc({"open", "100", "save", out / "full.txt", "txt", "cell", "1", "5",
                              "save", out / "short", "dos", "save", out / "short", "rtf"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(read(out / "full.txt.txt"),
              cp("8.00 Новости\r\nПогода\r\n1.30 Кино\r\n\r\n"));  // shifted at opening
    EXPECT_EQ(read(out / "short.txt"),
              std::string("8.00 \x88\xAD\xE4\xAE \x8D\xAE\xA2\xAE\xE1\xE2\xA8\r\n\r\n"
                          "1.30 \x94\xA8\xAB\xEC\xAC \x8A\xA8\xAD\xAE\r\n\r\n"));
    const RtfReading rtf = readRtf(read(out / "short.rtf"));
    EXPECT_EQ(rtf.error, "");
    EXPECT_EQ(rtf.lines,
              (std::vector<std::string>{"8.00 Инфо Новости", "", "1.30 Фильм Кино", ""}));

    // Text mode saves the text; a bad format is a bad command line.
    EXPECT_EQ(doc({"open", "200", "save", out / "text", "txt"}).exitCode, 0);
    EXPECT_EQ(read(out / "text.txt"), cp("Утро\r\nДень\r\n"));
    EXPECT_EQ(doc({"open", "200", "save", out / "text", "doc"}).exitCode, 2);
    const ProcessRun missing =
        doc({"open", "200", "save", out / "no/such/file", "txt"}, {"--utf8"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("Не удалось записать файл " + out / "no/such/file.txt" +
                               ": нет такой папки."),
              std::string::npos)
        << missing.err;
}

// The printout's pages read back: the text of the rows with a date.
TEST_F(MirvalyDocOutput, PdfHoldsThePrintedLines) {
    const ProcessRun r =
        doc({"open", "100", "pdf", out / "week.pdf", "text", "pdf", out / "text.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const ProcessRun table =
        runProcess("pdftotext", {"-layout", "-enc", "UTF-8", out / "week.pdf", "-"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("8.00 Новости"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("Погода"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("1.30 Кино"), std::string::npos) << table.out;
    EXPECT_LT(table.out.find("Новости"), table.out.find("Кино"));
    const ProcessRun info = runProcess("pdfinfo", {"-enc", "UTF-8", out / "week.pdf"});
    EXPECT_NE(info.out.find("Печать телепрограммы."), std::string::npos) << info.out;

    // Text mode: the text rebuilt from the grid.
    const ProcessRun text = runProcess("pdftotext", {"-enc", "UTF-8", out / "text.pdf", "-"});
    ASSERT_NE(text.out.find("Погода"), std::string::npos) << text.out;
    EXPECT_LT(text.out.find("Погода"), text.out.find("1.30 Кино")) << text.out;

    const ProcessRun bad = doc({"open", "100", "pdf", out / "no/such/week.pdf"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_FALSE(bad.err.empty());
}

TEST_F(MirvalyDocOutput, ExportWritesTheFilesAndCommitsTheStatuses) {
    const ProcessRun r = doc({"export", out.path(), "100,200,300", "txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(read(out / "Первый_R.txt"),
              cp("Программа адаптированная к часовому поясу\r\nсмещение: 2 ч. относительно МСК. "
                 "\r\n\r\n8.00  Новости \r\nПогода\r\n1.30 Кино\r\n"));
    EXPECT_EQ(read(out / "НТВ_R.txt"), cp("Утро\r\nДень\r\n"));
    EXPECT_EQ(read(out / "week.pdf"), "%PDF");  // in the folder, whatever its name said
    for (int64_t key : {100, 200, 300})
        EXPECT_EQ(status(key), "Выгружен в файл.") << key;

    // --no-shift: no header, times as stored; RTF read back.
    ASSERT_EQ(doc({"export", out.path(), "100", "rtf"}, {"--no-shift"}).exitCode, 0);
    // (unrtf's text output makes one blank of the two after the time.)
    EXPECT_EQ(readRtf(read(out / "Первый_R.rtf")).lines,
              (std::vector<std::string>{"6:00 Новости ", "Погода", "23.30 Кино"}));
}

// A file that exists is kept and reported, the others written and their
// statuses committed, and the run ends with status 1; --force replaces it.
TEST_F(MirvalyDocOutput, ExistingFilesAreKeptUnlessForced) {
    std::ofstream(out / "НТВ_R.txt") << "old";
    const ProcessRun kept = doc({"export", out.path(), "200,100", "txt"});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_NE(kept.err.find(out / "НТВ_R.txt" + " exists and was kept (--force replaces it)"),
              std::string::npos)
        << kept.err;
    EXPECT_EQ(read(out / "НТВ_R.txt"), "old");
    EXPECT_EQ(status(200), "Новая загрузка!");
    EXPECT_EQ(status(100), "Выгружен в файл.");

    const ProcessRun forced = doc({"export", out.path(), "200", "dos"}, {"--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(read(out / "НТВ_R.txt"), std::string("\x93\xE2\xE0\xAE\r\n\x84\xA5\xAD\xEC\r\n"));
    EXPECT_EQ(status(200), "Выгружен в файл.");
}

TEST_F(MirvalyDocOutput, ExportRefusals) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {{"export", out.path(), "all", "txt"}, 2},
        {{"export", out.path(), "100,x", "txt"}, 2},
        {{"export", out.path(), "100", "pdf"}, 2},
        {{"export", out.path(), "100,999", "txt"}, 1},  // checked before anything is written
    };
    for (const Case& c : cases) {
        const ProcessRun r = doc(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[2] << " " << c.args[3] << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_TRUE(fs::is_empty(out.path()));
    EXPECT_EQ(status(100), "Новая загрузка!");

    // A file that cannot be written stops the export; what was written
    // before keeps its status.
    fs::create_directory(out / "НТВ_R.txt");
    const ProcessRun stopped = doc({"export", out.path(), "100,200,300", "txt"}, {"--force"});
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_EQ(status(100), "Выгружен в файл.");
    EXPECT_EQ(status(200), "Новая загрузка!");
    EXPECT_EQ(status(300), "Новая загрузка!");
    EXPECT_FALSE(fs::exists(out / "week.pdf"));
}

}  // namespace
}  // namespace mirvaly
