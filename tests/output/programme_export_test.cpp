// The export of marked programmes on a real store into a temporary folder:
// the file names, the dialogs and the overwrite question, the documents in
// the three formats (RTF read back by unrtf), attached files byte for byte,
// the time-zone header, the statuses, names from the service that hold paths,
// and a file that cannot be written.

#include "output/programme_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/codec.h"
#include "tests/support/programme_inserters.h"
#include "tests/support/rtf_reading.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "tests/support/temp_folder.h"

namespace mirvaly {
namespace {

using namespace test;
namespace fs = std::filesystem;

const std::vector<ItemRow> kItems = {
    {{2025, 8, 4}, "6:00", " Новости ", "Инфо", "Новости"},
    {{2025, 8, 4}, "", "Погода", "", ""},
    {{2025, 8, 5}, "23.30", "Кино", "Фильм", "Кино"},
};

class ProgrammeExport : public ::testing::Test {
protected:
    void SetUp() override {
        addProgramme(db(), ProgrammeRow(100).withChannel("K"));
        addItems(db(), 100, kItems);
    }

    Database& db() { return store.db(); }

    // The export as the list window runs it, the first dialog answered with
    // `first` (a name in the folder, or cancelled) before any other queued.
    ExportReport exportWithDialog(const std::vector<int64_t>& keys,
                                  std::optional<std::string> first, int format = 0,
                                  bool shiftTime = true) {
        prompts.savePaths.push_front(first ? std::optional(out / *first) : std::nullopt);
        ExportSettings settings;
        settings.fileFormat = format;
        settings.shiftTime = shiftTime;
        settings.folder = out.path();
        return exportProgrammes(db(), keys, settings, prompts);
    }
    // The export straight into the folder, as mirvaly-doc runs it.
    ExportReport exportInto(const std::string& folder, const std::vector<int64_t>& keys,
                            int format = 0, bool shiftTime = true,
                            ExistingFile existing = ExistingFile::Keep) {
        ExportSettings settings;
        settings.fileFormat = format;
        settings.shiftTime = shiftTime;
        settings.folder = folder;
        settings.askForFirst = false;
        settings.existing = existing;
        return exportProgrammes(db(), keys, settings, prompts);
    }
    // A file of the folder by its Windows-1251 name given in UTF-8.
    std::string path(const std::string& name) { return out / name; }
    std::string read(const std::string& name) {
        std::ifstream f(path(name), std::ios::binary);
        EXPECT_TRUE(f) << name;
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDatabase store;
    TempFolder out;
    ScriptedPrompts prompts;
};

TEST_F(ProgrammeExport, FirstDialogChoosesTheFolderTheOthersFollowUnderTheirNames) {
    addProgramme(db(),
                 ProgrammeRow(200).withChannel("НТВ").withVariant("S").withSubvariant("Утро"));
    addProgramme(db(), ProgrammeRow(300).withChannel("ТНТ").withSubvariant(""));
    fs::create_directory(out / "chosen");
    prompts.savePaths.push_back(out / "chosen/first.txt");
    ExportSettings settings;
    settings.folder = out.path();
    const ExportReport report = exportProgrammes(db(), {100, 200, 300}, settings, prompts);

    ASSERT_EQ(prompts.recorded.size(), 1u);
    const RecordedPrompt& dialog = prompts.recorded[0];
    EXPECT_EQ(dialog.kind, RecordedPrompt::Kind::SaveFile);
    EXPECT_EQ(dialog.text, cp("Выгрузить программу в файл"));
    EXPECT_EQ(dialog.suggestedName, "K_R.txt");  // the blank before an empty SUBVARIANT goes
    EXPECT_EQ(dialog.filter, cp("Текст (*.txt)"));
    EXPECT_EQ(dialog.folder, out.path());
    EXPECT_EQ(report.count(ExportStep::Written), 3);
    EXPECT_EQ(report.folder, out / "chosen");
    EXPECT_TRUE(fs::exists(out / "chosen/first.txt"));
    EXPECT_TRUE(fs::exists(out / "chosen/НТВ_S Утро.txt"));
    EXPECT_TRUE(fs::exists(out / "chosen/ТНТ_R.txt"));
    for (int64_t key : {100, 200, 300})
        EXPECT_EQ(statusOf(db(), key), "Выгружен в файл.") << key;
}

TEST_F(ProgrammeExport, CancellingTheFirstDialogPassesOnlyItOver) {
    addProgramme(db(), ProgrammeRow(200).withChannel("НТВ"));
    const ExportReport report = exportWithDialog({100, 200}, std::nullopt);
    EXPECT_EQ(report.programmes[0].step, ExportStep::Cancelled);
    EXPECT_EQ(report.programmes[1].step, ExportStep::Written);
    EXPECT_EQ(files(), std::vector<std::string>{"НТВ_R.txt"});  // in the folder it opened in
    EXPECT_EQ(statusOf(db(), 100), "Новая загрузка!");
    EXPECT_EQ(statusOf(db(), 200), "Выгружен в файл.");
}

// The document: items with their times (nothing trimmed) or the text; the
// header and the shift only with a SHIFTTIME and the tick.
TEST_F(ProgrammeExport, DocumentsWithAndWithoutTheTimeZoneHeader) {
    const std::string items = cp("6:00  Новости \r\nПогода\r\n23.30 Кино\r\n");
    const std::string header2 =
        cp("Программа адаптированная к часовому поясу\r\nсмещение: 2 ч. относительно МСК. "
           "\r\n\r\n");
    struct Case {
        const char* what;
        std::optional<int> shift;
        bool tick;
        std::string expected;
    };
    const Case cases[] = {
        {"SHIFTTIME 2, ticked", 2, true, header2 + cp("8.00  Новости \r\nПогода\r\n1.30 Кино\r\n")},
        {"SHIFTTIME -1, ticked", -1, true,
         cp("Программа адаптированная к часовому поясу\r\nсмещение: -1 ч. относительно МСК. "
            "\r\n\r\n5.00  Новости \r\nПогода\r\n22.30 Кино\r\n")},
        {"SHIFTTIME 2, not ticked", 2, false, items},
        {"SHIFTTIME 0", 0, true, items},
        {"SHIFTTIME NULL", std::nullopt, true, items},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().execute("update PROGRAM set SHIFTTIME = ? where DATEKEY = 100",
                     {c.shift ? Value::integer(*c.shift) : Value::null()});
        exportInto(out.path(), {100}, 0, c.tick, ExistingFile::Overwrite);
        EXPECT_EQ(read("K_R.txt"), c.expected);
    }

    // A text programme: its text, its lines ended as TXT ends them.
    addProgramme(db(), ProgrammeRow(200).withChannel("НТВ").withTypes("TXT").withShift(-1).withText(
                           cp("07.00 Утро\n12:30 День")));
    exportInto(out.path(), {200});
    EXPECT_EQ(read("НТВ_R.txt"),
              cp("Программа адаптированная к часовому поясу\r\nсмещение: -1 ч. относительно "
                 "МСК. \r\n\r\n6.00 Утро\r\n11.30 День\r\n"));
}

TEST_F(ProgrammeExport, DosAndRtfFormats) {
    addProgramme(db(), ProgrammeRow(200).withChannel("НТВ").withTypes("TXT").withText(
                           cp("Аа «Время» — 21:00")));
    exportInto(out.path(), {200}, 2);
    const std::string dos = read("НТВ_R.txt");
    EXPECT_EQ(dos, std::string("\x80\xA0 \"\x82\xE0\xA5\xAC\xEF\" - 21:00\r\n"));

    exportInto(out.path(), {100, 200}, 1);
    const std::string rtf = read("K_R.rtf");
    EXPECT_NE(rtf.find("6:00  \\'cd\\'ee\\'e2\\'ee\\'f1\\'f2\\'e8 \\par"), std::string::npos);
    // unrtf's text output makes one blank of a run of blanks.
    const RtfReading items = readRtf(rtf);
    EXPECT_EQ(items.error, "");
    EXPECT_EQ(items.lines, (std::vector<std::string>{"6:00 Новости ", "Погода", "23.30 Кино"}));
    const RtfReading text = readRtf(read("НТВ_R.rtf"));
    EXPECT_EQ(text.lines, std::vector<std::string>{"Аа «Время» — 21:00"});
    // Any other FileFormat is TXT.
    exportInto(out.path(), {200}, 7, true, ExistingFile::Overwrite);
    EXPECT_EQ(read("НТВ_R.txt"), cp("Аа «Время» — 21:00\r\n"));
}

// FILENAME of 2 or more characters: the attached file, byte for byte, in
// any format; of 1 character: no file name, the programme is a document.
TEST_F(ProgrammeExport, AttachedFilesRawAndOneCharacterNamesAsDocuments) {
    const std::string pdf("%PDF-1.4\0\r\n\xFF\xD8 end", 17);
    addProgramme(db(),
                 ProgrammeRow(200).withTypes("FIL").withText(pdf).withFileName(" программа.pdf "));
    addProgramme(db(), ProgrammeRow(300)
                           .withChannel("НТВ")
                           .withTypes("TXT")
                           .withText("x")
                           .withShift(3)
                           .withFileName("a"));
    const ExportReport report = exportInto(out.path(), {200, 300}, 1);
    EXPECT_EQ(report.count(ExportStep::Written), 2);
    EXPECT_EQ(read("программа.pdf"), pdf);
    EXPECT_EQ(readRtf(read("НТВ_R.rtf")).lines,
              (std::vector<std::string>{"Программа адаптированная к часовому поясу",
                                        "смещение: 3 ч. относительно МСК. ", "", "x"}));
}

// A name from the service is a name in the folder, never a path.
TEST_F(ProgrammeExport, FileNamesWithPathsStayInTheFolder) {
    struct Case {
        const char* fileName;
        std::optional<std::string> plain;
    };
    const Case cases[] = {
        {"../../etc/passwd", "passwd"},
        {"..\\..\\Windows\\win.ini", "win.ini"},
        {"C:program.rtf", "program.rtf"},
        {"/tmp/a b.doc ", "a b.doc"},
        {"what?<>|\"*.rtf", "what.rtf"},
        {"name.\t", "name"},
        {"..", std::nullopt},
        {"dir/..", std::nullopt},
        {"dir/", std::nullopt},
        {" / ", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainFileName(c.fileName), c.plain) << c.fileName;
    EXPECT_EQ(composedFileName(cp("Россия/Культура_R")), cp("Россия_Культура_R"));

    fs::create_directory(out / "inner");
    addProgramme(
        db(), ProgrammeRow(200).withTypes("FIL").withText("data").withFileName("../escaped.txt"));
    addProgramme(db(), ProgrammeRow(300).withTypes("FIL").withText("none").withFileName("../.."));
    const ExportReport report = exportInto(out / "inner", {300, 200});
    EXPECT_EQ(report.programmes[0].step, ExportStep::BadName);
    EXPECT_EQ(report.programmes[1].step, ExportStep::Written);
    EXPECT_EQ(read("inner/escaped.txt"), "data");
    EXPECT_FALSE(fs::exists(out / "escaped.txt"));
    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_EQ(prompts.recorded[0].kind, RecordedPrompt::Kind::Inform);
    EXPECT_NE(prompts.recorded[0].text.find("\"../..\""), std::string::npos);
    EXPECT_EQ(statusOf(db(), 300), "Новая загрузка!");
}

// Two programmes of one name: the second meets the question. Yes replaces
// the first's file; No offers the dialog with the name, which may choose
// another file or, cancelled, pass the programme over.
TEST_F(ProgrammeExport, SameNameMeetsTheOverwriteQuestion) {
    addProgramme(db(), ProgrammeRow(101).withChannel("K").withTypes("TXT").withText("second"));
    struct Case {
        const char* what;
        PromptAnswer answer;
        std::optional<std::string> dialog;  // the dialog after No
        std::string inKR;                   // K_R.txt afterwards
        ExportStep secondStep;
    };
    const Case cases[] = {
        {"Yes", PromptAnswer::Yes, std::nullopt, "second\r\n", ExportStep::Written},
        {"No, another name", PromptAnswer::No, "other.txt", "", ExportStep::Written},
        {"No, cancelled", PromptAnswer::No, std::nullopt, "", ExportStep::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out / "x");
        fs::create_directory(out / "x");
        prompts = ScriptedPrompts();
        prompts.answers.push_back(c.answer);
        if (c.answer == PromptAnswer::No)
            prompts.savePaths.push_back(c.dialog ? std::optional(out / ("x/" + *c.dialog))
                                                 : std::nullopt);
        const ExportReport report = exportWithDialog({100, 101}, "x/K_R.txt");
        EXPECT_EQ(report.programmes[1].step, c.secondStep);
        ASSERT_GE(prompts.recorded.size(), 2u);
        EXPECT_EQ(prompts.recorded[1].kind, RecordedPrompt::Kind::YesNo);
        EXPECT_EQ(prompts.recorded[1].text, cp("Файл с таким именем уже существует."));
        EXPECT_EQ(prompts.recorded[1].caption, cp("Перезаписать файл?"));
        if (c.answer == PromptAnswer::No) {
            ASSERT_EQ(prompts.recorded.size(), 3u);
            EXPECT_EQ(prompts.recorded[2].suggestedName, "K_R.txt");
            EXPECT_EQ(prompts.recorded[2].folder, out / "x");
        }
        const std::string first = read("x/K_R.txt");
        EXPECT_EQ(first,
                  c.inKR.empty() ? cp("6:00  Новости \r\nПогода\r\n23.30 Кино\r\n") : c.inKR);
        if (c.dialog) {
            EXPECT_EQ(read("x/" + *c.dialog), "second\r\n");
        }
    }
}

// A file that cannot be written stops the export with the file and the
// reason; what was written before keeps its status, nothing after is tried.
TEST_F(ProgrammeExport, AFileThatCannotBeWrittenStopsTheExport) {
    addProgramme(db(), ProgrammeRow(200).withChannel("НТВ"));
    addProgramme(db(), ProgrammeRow(300).withChannel("ТНТ"));
    fs::create_directory(out / "НТВ_R.txt");  // a folder where the file would go
    prompts.answers.push_back(PromptAnswer::Yes);
    const ExportReport report = exportWithDialog({100, 200, 300}, "K_R.txt");
    EXPECT_TRUE(report.stopped);
    ASSERT_EQ(report.programmes.size(), 2u);
    EXPECT_EQ(report.programmes[1].step, ExportStep::WriteFailed);
    const RecordedPrompt& told = prompts.recorded.back();
    EXPECT_EQ(told.kind, RecordedPrompt::Kind::Inform);
    EXPECT_EQ(told.icon, PromptIcon::Error);
    EXPECT_NE(told.text.find(cp("Не удалось записать файл ") + cp(out / "НТВ_R.txt") + ": " +
                             cp("под этим именем уже есть папка")),
              std::string::npos)
        << cp1251ToUtf8(told.text);
    EXPECT_EQ(statusOf(db(), 100), "Выгружен в файл.");
    EXPECT_EQ(statusOf(db(), 200), "Новая загрузка!");
    EXPECT_EQ(statusOf(db(), 300), "Новая загрузка!");

    // A folder that is not there.
    prompts = ScriptedPrompts();
    const ExportReport missing = exportInto(out / "no/such/folder", {300});
    EXPECT_TRUE(missing.stopped);
    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_NE(prompts.recorded[0].text.find(cp("нет такой папки")), std::string::npos);
}

TEST_F(ProgrammeExport, StatusesAndWhatIsNotExported) {
    addProgramme(db(), ProgrammeRow(200).withStatus("Выгружен в файл.").withChannel("A"));
    addProgramme(db(), ProgrammeRow(300).withStatus(std::nullopt).withChannel("B"));
    addProgramme(db(), ProgrammeRow(400).withStatus("Просм. в склейке").withChannel("C"));
    db().commit();
    const ExportReport report = exportInto(out.path(), {200, 300, 400, 999});
    EXPECT_EQ(report.count(ExportStep::Written), 3);
    EXPECT_EQ(report.programmes[3].step, ExportStep::Missing);
    EXPECT_EQ(statusOf(db(), 200), "Выгружен в файл.");
    EXPECT_EQ(statusOf(db(), 300), std::nullopt);  // NOT LIKE is unknown for NULL
    EXPECT_EQ(statusOf(db(), 400), "Выгружен в файл.");
    // Not committed: a rollback takes the statuses back.
    db().rollback();
    EXPECT_EQ(statusOf(db(), 400), "Просм. в склейке");

    // An existing file kept: reported, not written, status unchanged.
    std::ofstream(path("C_R.txt")) << "old";
    const ExportReport kept = exportInto(out.path(), {400});
    EXPECT_EQ(kept.programmes[0].step, ExportStep::KeptExisting);
    EXPECT_EQ(read("C_R.txt"), "old");
    EXPECT_EQ(statusOf(db(), 400), "Просм. в склейке");

    // Nothing marked: nothing asked, nothing written.
    prompts = ScriptedPrompts();
    EXPECT_TRUE(exportWithDialog({}, std::nullopt).programmes.empty());
    EXPECT_TRUE(prompts.recorded.empty());
}

}  // namespace
}  // namespace mirvaly
