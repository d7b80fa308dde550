// The XMLTV export of the viewer's document: the zones a single programme and
// a glued document pass to the writer, and what the person is asked and told
// on each way the command can end.

#include "viewer/xmltv_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/codec.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "tests/support/xmltv_reading.h"

namespace mirvaly {
namespace {

using test::RecordedPrompt;
using test::ScriptedPrompts;

// Builds a numbered programme row dated 04.08.2025, with the title and channel passed through cp
// and two empty cells between them.
GridRow item(const char* number, const char* time, const char* title, const char* channel) {
    return {number, "04.08.2025", time, cp(title), "", "", cp(channel)};
}

TEST(XmltvExport, ZonesOfASingleProgrammeAndOfAGluedDocument) {
    ProgrammeDocument single;
    single.setAppliedShift(2);
    // A single programme's zone comes from the applied shift alone, so channel "x" reads 2 here,
    // not its own 5.
    single.setChannelShifts({{"x", 5}});  // not glued: not read
    EXPECT_EQ(documentZones(single).shiftOf(0, "x"), 2);

    ProgrammeDocument glued;
    glued.setGluingMode(true);
    glued.setAppliedShift(7);  // not a single programme's: not read
    glued.setChannelShifts({{cp("НТВ"), 2}, {cp("Первый"), 0}});
    glued.setRows({item("1", "6.00", "Новости", "Первый"), item("2", "6.00", "Сегодня", "НТВ"),
                   item("3", "7.00", "Утро", "Звезда")});
    const test::XmltvFile file =
        test::readXmltv(writeXmltv(glued.rows(), documentZones(glued)).xml);
    ASSERT_EQ(file.programmes.size(), 3u);
    // The stamps show the zone as 3 plus the channel's shift: "Первый" with 0 gives +0300, "НТВ"
    // with 2 gives +0500, and the applied 7 is ignored.
    EXPECT_EQ(file.programmes[0].start, "20250804060000 +0300");
    EXPECT_EQ(file.programmes[1].start, "20250804060000 +0500");
    // "Звезда" has no entry in the channel shifts, so it gets the same +0300 as a shift of 0.
    EXPECT_EQ(file.programmes[2].start, "20250804070000 +0300");  // a channel not glued
}

TEST(XmltvExport, WhatThePersonIsAskedAndTold) {
    const std::string folder = test::makeTempFolder();
    const std::string written = folder + "/out.xml";
    struct Case {
        const char* name;
        GridRows rows;
        std::optional<std::string> path;  // the dialog's answer
        XmltvExportOutcome outcome;
        std::vector<std::string> told;  // texts after the dialog, UTF-8
        bool asked;
    };
    // In these cases, rows with no number (the empty row and the date heading) are not counted
    // among the skipped rows; only a numbered row without a time is.
    const std::vector<Case> cases = {
        {"written, a timeless row said left out",
         {item("1", "6.00", "Новости", "Первый"), item("2", "", "Погода", "Первый"), {}},
         written,
         XmltvExportOutcome::Written,
         {"Пропущено строк, в которых не удалось прочитать дату или время: 1."},
         true},
        {"cancelled",
         {item("1", "6.00", "Новости", "Первый")},
         std::nullopt,
         XmltvExportOutcome::Cancelled,
         {},
         true},
        {"nothing to write: headings only, a timeless row",
         {{}, {"", "04.08.2025", "", cp("Первый"), "", "", ""}, item("3", "", "Погода", "П")},
         std::nullopt,
         XmltvExportOutcome::NothingToWrite,
         {"В документе нет передач с датой и временем: выгружать в XMLTV нечего.\n"
          "Пропущено строк, в которых не удалось прочитать дату или время: 1."},
         false},
        {"a folder that does not exist",
         {item("1", "6.00", "Новости", "Первый")},
         folder + "/none/out.xml",
         XmltvExportOutcome::WriteFailed,
         {"Не удалось записать файл XMLTV (No such file or directory)."},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so the check at the end sees only the file this case wrote.
        std::filesystem::remove(written);
        ProgrammeDocument document;
        // The slash in the name must come back as an underscore in the suggested file name.
        document.setName(cp("(R) Мир/Европа"));
        document.setRows(c.rows);
        ScriptedPrompts prompts;
        // Exactly one scripted answer; if the dialog is shown it takes this answer, and the list
        // is left empty.
        prompts.savePaths.push_back(c.path);
        EXPECT_EQ(exportDocumentAsXmltv(document, prompts), c.outcome);
        std::vector<std::string> told;
        for (const RecordedPrompt& p : prompts.recorded) {
            // The save dialog carries the heading in its text, other prompts in their caption;
            // each must read "Экспорт в XMLTV".
            EXPECT_EQ(cp1251ToUtf8(p.kind == RecordedPrompt::Kind::SaveFile ? p.text : p.caption),
                      "Экспорт в XMLTV");
            if (p.kind == RecordedPrompt::Kind::Inform)
                told.push_back(cp1251ToUtf8(p.text));
        }
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(prompts.savePaths.empty(), c.asked);
        if (c.asked) {
            ASSERT_FALSE(prompts.recorded.empty());
            const RecordedPrompt& dialog = prompts.recorded.front();
            EXPECT_EQ(dialog.kind, RecordedPrompt::Kind::SaveFile);
            EXPECT_EQ(cp1251ToUtf8(dialog.suggestedName), "(R) Мир_Европа.xml");
            EXPECT_EQ(dialog.filter, "XMLTV (*.xml)");
        }
        // The file must exist only on Written: a cancel writes nothing, and the failing path
        // points into a missing folder.
        EXPECT_EQ(std::filesystem::exists(written), c.outcome == XmltvExportOutcome::Written);
    }
    // Deletes the temporary folder and everything the cases left in it.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mirvaly
