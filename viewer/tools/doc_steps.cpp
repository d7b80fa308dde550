/*
 * The command-line document steps. Each Step pairs a name, its argument usage and count, a help
 * text, an optional check of the arguments and a run function that drives the viewer's document,
 * session, store and output code through a Context. Malformed arguments raise StepError with
 * kExitBadCommand, and refusals by the document or the store raise kExitFailed. StderrPrompts
 * prints every text to standard error, answers every question no or cancel, and never chooses a
 * file or folder. The steps share one session and document, so replace and abbreviate need an
 * earlier open or glue.
 */
#include "viewer/tools/doc_steps.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/civil_date.h"
#include "common/codec.h"
#include "output/programme_export.h"
#include "viewer/document_output.h"
#include "viewer/document_rewriting.h"
#include "viewer/gluing.h"
#include "viewer/open_programme.h"
#include "viewer/programme_loader.h"
#include "viewer/xmltv_export.h"

namespace mirvaly::doc {

// ---- prompts and output

void StderrPrompts::line(const std::string& text) {
    // Converted to UTF-8 when the option asks for it, else written as the Windows-1251 bytes held.
    const std::string shown = m_utf8 ? cp1251ToUtf8(text) : text;
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fputc('\n', stderr);
}

void StderrPrompts::inform(const std::string& text, const std::string&, PromptIcon, bool) {
    line(text);
}

bool StderrPrompts::askYesNo(const std::string& text, const std::string&) {
    line(text);
    // With no person to ask, every yes/no question is printed and answered no.
    return false;
}

PromptAnswer StderrPrompts::askYesNoCancel(const std::string& text, const std::string&) {
    line(text);
    // A yes/no/cancel question is printed and answered cancel.
    return PromptAnswer::Cancel;
}

std::optional<std::string> StderrPrompts::chooseSaveFile(const std::string&, const std::string&,
                                                         const std::string&, const std::string&) {
    // Callers never receive a file name from this dialog.
    return std::nullopt;
}

std::optional<std::string> StderrPrompts::chooseFolder(const std::string&, const std::string&) {
    return std::nullopt;
}

void StderrPrompts::showError(const std::string& text) {
    line(text);
}

void Context::write(const std::string& bytes) {
    const std::string shown = options.utf8 ? cp1251ToUtf8(bytes) : bytes;
    // A short write ends the step with kExitFailed rather than losing output silently.
    if (std::fwrite(shown.data(), 1, shown.size(), out) != shown.size())
        throw StepError(kExitFailed, "cannot write the output");
}

void Context::warn(const std::string& line) {
    std::fprintf(stderr, "mirvaly-doc: %s\n", line.c_str());
}

namespace {

// ---- argument checks

std::optional<int64_t> parseInteger(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be the number: "12 " is refused, and so is "+5" because from_chars takes
    // no leading plus, while "-3" passes.
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

int64_t integerArgument(const std::string& text, const char* what) {
    const std::optional<int64_t> value = parseInteger(text);
    if (!value)
        throw StepError(kExitBadCommand, std::string(what) + " is not a whole number: " + text);
    return *value;
}

void checkKey(const Arguments& args) {
    // Checks only the form of the key; whether it exists is learned when the step runs.
    integerArgument(args[0], "KEY");
}

void checkCell(const Arguments& args) {
    integerArgument(args[0], "ROW");
    integerArgument(args[1], "COL");
}

// The programme keys of KEYS ("all" or "k1,k2,..."); nothing for "all".
std::optional<std::vector<int64_t>> keyList(const std::string& text) {
    if (text == "all")
        return std::nullopt;
    std::vector<int64_t> keys;
    // at <= size lets an empty text or a trailing comma yield an empty item, which integerArgument
    // refuses: "4,7" gives 4 and 7, while "4," fails on its second item.
    for (size_t at = 0; at <= text.size();) {
        const size_t comma = std::min(text.find(',', at), text.size());
        keys.push_back(integerArgument(text.substr(at, comma - at), "KEYS item"));
        at = comma + 1;
    }
    return keys;
}

int64_t dateArgument(const std::string& text, const char* what) {
    const std::optional<int64_t> days = parseDateText(text);
    if (!days)
        throw StepError(kExitBadCommand, std::string(what) + " is not a date dd.mm.yyyy: " + text);
    return *days;
}

void checkGlue(const Arguments& args) {
    dateArgument(args[0], "DATE");
    // "all" stands for the whole week and is not a date.
    if (args[1] != "all")
        dateArgument(args[1], "DAY");
    // keyList is called only for its throw; the list itself is dropped.
    keyList(args[2]);
}

// A text given on the command line, UTF-8, as the Windows-1251 bytes the
// document holds; a character the code page lacks is refused, not replaced.
std::string typedText(const std::string& utf8, const char* what) {
    // Exact conversion: a character outside the code page fails the step rather than being stored
    // as a substitute.
    std::optional<std::string> bytes = utf8ToCp1251Exact(utf8);
    if (!bytes)
        throw StepError(kExitBadCommand,
                        std::string(what) + " is not UTF-8 text that Windows-1251 can hold");
    return std::move(*bytes);
}

DocumentFormat formatArgument(const std::string& text) {
    if (text == "txt")
        return DocumentFormat::Txt;
    if (text == "rtf")
        return DocumentFormat::Rtf;
    if (text == "dos")
        return DocumentFormat::Dos;
    throw StepError(kExitBadCommand, "FORMAT is txt, rtf or dos, not " + text);
}

// The FileFormat value of a format.
int fileFormatOf(DocumentFormat format) {
    // Txt falls out of the switch to 0, Rtf gives 1 and Dos 2.
    switch (format) {
        case DocumentFormat::Rtf:
            return 1;
        case DocumentFormat::Dos:
            return 2;
        case DocumentFormat::Txt:
            break;
    }
    return 0;
}

void checkSave(const Arguments& args) {
    formatArgument(args[1]);
}

void checkExport(const Arguments& args) {
    const std::optional<std::vector<int64_t>> keys = keyList(args[1]);
    // export needs explicit keys; "all" is refused here.
    if (!keys)
        throw StepError(kExitBadCommand, "export takes programme keys k1,k2,..., not all");
    formatArgument(args[2]);
}

void checkCategory(const Arguments& args) {
    typedText(args[0], "CATEGORY");
}

void checkRule(const Arguments& args) {
    typedText(args[0], "PATTERN");
    typedText(args[1], "REPLACEMENT");
}

// ---- the steps

// "Просмотреть программу": the list's refusals and status step, then the
// viewer's show step.
void runOpen(Context& c, const Arguments& args) {
    const int64_t key = integerArgument(args[0], "KEY");
    // Checked first, so a missing key gets its own message before the opening steps run.
    if (!readProgramme(c.database, key))
        throw StepError(kExitFailed, "no programme with the key " + args[0]);
    const OpeningResult opening = prepareProgrammeOpening(c.database, c.prompts, key);
    // A refusal by the opening steps ends with kExitFailed and no text of its own.
    if (!opening.opened)
        throw StepError(kExitFailed, "");
    // The same show call runGlue makes, here with the programme key, false and the name the
    // opening gave.
    c.session.show({key, false, opening.documentName});
}

void runText(Context& c, const Arguments&) {
    c.document().showText();
}

void runTable(Context& c, const Arguments&) {
    c.document().showTable();
}

void runXml(Context& c, const Arguments&) {
    c.document().showXml();
}

void runCell(Context& c, const Arguments& args) {
    const int64_t row = integerArgument(args[0], "ROW");
    const int64_t column = integerArgument(args[1], "COL");
    const int rows = c.document().rowCount();
    // Checked here because setCurrentCell would silently clamp an out-of-range cell into the grid.
    // Rows stop before rowCount() and columns before kGridColumnCount.
    if (row < 1 || row >= rows || column < 1 || column >= kGridColumnCount)
        throw StepError(kExitFailed, "no cell " + args[0] + " " + args[1] +
                                         " in the grid (rows 1.." + std::to_string(rows - 1) +
                                         ", columns 1..6)");
    c.document().setCurrentCell({static_cast<int>(row), static_cast<int>(column)});
}

// The rules and categories are read when a document is shown.
void requireShown(Context& c, const char* step) {
    // Fails until an open or glue step has shown a document in this session.
    if (!c.session.isShown())
        throw StepError(kExitFailed,
                        std::string(step) + " needs a document: open a programme first");
}

// The category chosen in ComboBox1, then "Выполнить автозамену".
void runReplace(Context& c, const Arguments& args) {
    requireShown(c, "replace");
    ProgrammeDocument& document = c.document();
    const std::vector<std::string>& names = document.categories();
    // With no categories loaded nothing is selected, and the replacement below then reports
    // NoCategory, which fails the step. Otherwise the name must match a category byte for byte
    // after conversion.
    if (!names.empty()) {
        const std::string name = typedText(args[0], "CATEGORY");
        const auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end())
            throw StepError(kExitFailed, "no replacement category " + args[0]);
        // The index is the match's position in categories(), the order ComboBox1 lists them in.
        document.selectCategory(static_cast<int>(found - names.begin()));
    }
    if (autoReplaceDocument(document, c.database, c.prompts) == AutoReplaceOutcome::NoCategory)
        throw StepError(kExitFailed, "");
}

void runAbbreviate(Context& c, const Arguments&) {
    requireShown(c, "abbreviate");
    abbreviateDocument(c.document(), c.database);
}

void runShort(Context& c, const Arguments&) {
    // Works on whatever grid the document holds, shown or not.
    showAbbreviatedText(c.document());
}

// "Заменить все" in the dialog.
void runFind(Context& c, const Arguments& args) {
    findAndReplaceInDocument(c.document(), typedText(args[0], "PATTERN"),
                             typedText(args[1], "REPLACEMENT"), ReplaceMode::All, c.prompts);
}

void runPrint(Context& c, const Arguments&) {
    const ProgrammeDocument& document = c.document();
    // Text mode prints the text lines, which can differ from the grid because text edits never
    // flow back into it.
    if (document.mode() == ViewMode::Text) {
        c.write(joinLinesLf(document.textLines()));
        return;
    }
    std::string out;
    // rows() starts at grid row 1 and includes the trailing empty row, which prints as six TABs
    // and a LF.
    for (const GridRow& row : document.rows()) {
        for (int column = 0; column < kGridColumnCount; ++column) {
            // TAB goes only between cells, so the seven cells of a row give six TABs.
            if (column > 0)
                out += '\t';
            out += row[column];
        }
        out += '\n';
    }
    c.write(out);
}

// The ticks of KEYS on the channel list, which must hold every key.
void tickKeys(Context& c, const std::string& keysText, const std::string& period) {
    GluingPanel& panel = c.session.gluingPanel();
    const std::optional<std::vector<int64_t>> keys = keyList(keysText);
    if (!keys) {
        panel.selectAll(true);
        return;
    }
    // glueKeys holds one key per line of the channel list, filled by runGlue's show, so a key's
    // index there is its line on the panel.
    const std::vector<int64_t>& lines = c.document().glueKeys();
    for (int64_t key : *keys) {
        const auto at = std::find(lines.begin(), lines.end(), key);
        if (at == lines.end())
            throw StepError(kExitFailed, "the programme " + std::to_string(key) +
                                             " is not in the channel list of " + period);
        // Only the listed keys are ticked; this step leaves the other lines untouched.
        panel.setChecked(static_cast<size_t>(at - lines.begin()), true);
    }
}

void chooseDay(Context& c, const std::string& day, const std::string& period) {
    GluingPanel& panel = c.session.gluingPanel();
    if (day == "all") {
        // Choice 0 is the whole week; the panel's date i is choice i + 1.
        panel.chooseDate(0);
        return;
    }
    const int64_t wanted = dateArgument(day, "DAY");
    for (size_t i = 0; i < panel.dates().size(); ++i) {
        // Dates are compared as parsed days, so DAY and the panel's text need not be spelled
        // alike; a panel date that does not parse never matches.
        if (parseDateText(panel.dates()[i]) == wanted) {
            panel.chooseDate(static_cast<int>(i) + 1);
            return;
        }
    }
    throw StepError(kExitFailed, "no broadcast day " + day + " in the date choice of " + period);
}

// "Склейка по дням" on the list showing DATE, the panel's ticks and date
// choice, then "Показать.".
void runGlue(Context& c, const Arguments& args) {
    // The period is DATE parsed and written again by dateText; it serves as the list's date and
    // goes into the document name.
    const std::string period = dateText(dateArgument(args[0], "DATE"));
    c.host.setListDateText(period);
    // Order matters: the show fills the panel and glueKeys for the period, tickKeys and chooseDay
    // then use them, and showGlued runs last over the ticks and the chosen day.
    c.session.show({0, true, gluingDocumentName(period)});
    tickKeys(c, args[2], period);
    chooseDay(c, args[1], period);
    c.session.showGlued();
}

void runXmltv(Context& c, const Arguments& args) {
    if (writeDocumentAsXmltv(c.document(), args[0], c.prompts) != XmltvExportOutcome::Written)
        throw StepError(kExitFailed, "");
}

// "Сохранить" with FILE as the name chosen in the dialog and FORMAT as the
// setting: the extension is appended.
void runSave(Context& c, const Arguments& args) {
    // Any outcome other than Saved fails the step with no text of its own.
    if (saveDocumentAs(c.document(), formatArgument(args[1]), args[0], c.prompts) !=
        SaveOutcome::Saved)
        throw StepError(kExitFailed, "");
}

void runPdf(Context& c, const Arguments& args) {
    // The PDF goes through the context's printer; as with save, only Saved counts as success.
    if (writeDocumentPdf(c.document(), c.printer, args[0], c.prompts) != SaveOutcome::Saved)
        throw StepError(kExitFailed, "");
}

void reportExport(Context& c, const ExportReport& report) {
    for (const ExportedProgramme& p : report.programmes) {
        // Only a kept file gets a warning here; a bad name still fails the run, but without one.
        if (p.step == ExportStep::KeptExisting)
            c.warn(p.path + " exists and was kept (--force replaces it); the programme " +
                   std::to_string(p.key) + " is not exported");
        if (p.step == ExportStep::BadName || p.step == ExportStep::KeptExisting)
            c.deferredExit = kExitFailed;
    }
    // A stopped export ends the step at once.
    if (report.stopped)
        throw StepError(kExitFailed, "", true);
}

// "Выгрузить отмеченные программы в файлы" with KEYS marked, DIR as the
// folder chosen and FORMAT as the setting; nobody is asked anything.
void runExport(Context& c, const Arguments& args) {
    // checkExport refuses "all", so keyList gives a list here.
    const std::vector<int64_t> keys = *keyList(args[1]);
    // Every key is checked before exportProgrammes runs, so a missing one stops the step before
    // any file is written.
    for (const int64_t key : keys) {
        if (!readProgramme(c.database, key))
            throw StepError(kExitFailed, "no programme with the key " + std::to_string(key));
    }
    ExportSettings settings;
    // The FORMAT argument becomes the FileFormat setting through fileFormatOf, for example rtf
    // gives 1.
    settings.fileFormat = fileFormatOf(formatArgument(args[2]));
    settings.shiftTime = c.options.shiftTime;
    settings.folder = args[0];
    // Nobody is asked for the first file, and existing files are kept unless --force asks to
    // overwrite them.
    settings.askForFirst = false;
    settings.existing = c.options.force ? ExistingFile::Overwrite : ExistingFile::Keep;
    reportExport(c, exportProgrammes(c.database, keys, settings, c.prompts));
}

}  // namespace

const std::vector<Step>& steps() {
    // Built once, on the first call. Each entry gives the name, the argument usage, the argument
    // count, the help, the check ({} for none) and the run.
    static const std::vector<Step> table = {
        {"open", "KEY", 1,
         "opens the programme KEY as \"Просмотреть программу\" does:\n"
         "refuses one not fetched yet or an attached file (exit status 1),\n"
         "marks it \"Просмотрен.\", loads it (times shifted by its\n"
         "SHIFTTIME unless --no-shift)",
         checkKey, runOpen},
        {"text", "", 0, "\"Текст \": the text rebuilt from the grid, text mode", {}, runText},
        {"table", "", 0, "\"Таблица \": table mode, the grid as it is", {}, runTable},
        {"xml", "", 0, "\"XML - вариант программы\": the XML variant, text mode", {}, runXml},
        {"cell", "ROW COL", 2,
         "makes grid cell ROW, COL the current cell (rows from 1,\n"
         "columns 1..6; 1 1 at the start)",
         checkCell, runCell},
        {"replace", "CATEGORY", 1,
         "\"Выполнить автозамену\" with the replacement category\n"
         "CATEGORY: in table mode over the column of the current cell\n"
         "(the full title when that lies left of it), in text mode over\n"
         "the cleaned-up text",
         checkCategory, runReplace},
        {"abbreviate",
         "",
         0,
         "\"Сократить программу\": types and short titles rebuilt by the\n"
         "abbreviation rules, then the SOKR replacement rules",
         {},
         runAbbreviate},
        {"short",
         "",
         0,
         "\"Сокращенка \": time, type and short title of every row,\n"
         "text mode",
         {},
         runShort},
        {"find", "PATTERN REPLACEMENT", 2,
         "\"Найти и заменить\", \"Заменить все\": the rule over the column\n"
         "of the current cell, every row; nothing in text mode",
         checkRule, runFind},
        {"print",
         "",
         0,
         "writes the document to standard output: in table mode rows\n"
         "1 to the last, the seven cells joined by TAB; in text mode the\n"
         "text lines; each line ended by LF",
         {},
         runPrint},
        {"glue", "DATE DAY KEYS", 3,
         "\"Склейка по дням\" for the programme date DATE (dd.mm.yyyy):\n"
         "fills the gluing panel as the viewer's show does, ticks KEYS\n"
         "(\"all\", or programme keys k1,k2,... that must be lines of the\n"
         "channel list), chooses DAY (\"all\" for \"Вся неделя\", or a\n"
         "broadcast date of the period), then runs \"Показать.\": the\n"
         "glued grid, the programmes marked \"Просм. в склейке\"",
         checkGlue, runGlue},
        {"xmltv",
         "FILE",
         1,
         "\"Экспорт в XMLTV...\": writes the grid as an XMLTV file FILE;\n"
         "rows left out are told on standard error; a grid without\n"
         "programmes writes nothing (exit status 1)",
         {},
         runXmltv},
        {"save", "FILE FORMAT", 2,
         "\"Сохранить\": the document into FILE with the extension of\n"
         "FORMAT (txt, rtf or dos) appended, always, as the viewer does\n"
         "(.txt for txt and dos); in table mode the output lines of the\n"
         "grid, full or short titles as the column of the current cell",
         checkSave, runSave},
        {"pdf",
         "FILE",
         1,
         "the printout into the PDF file FILE: the text lines, or in\n"
         "table mode the grid's output lines without the rows that have\n"
         "no date",
         {},
         runPdf},
        {"export", "DIR KEYS FORMAT", 3,
         "\"Выгрузить отмеченные программы в файлы\" for the programmes\n"
         "KEYS (k1,k2,...) into the folder DIR in FORMAT (txt, rtf or\n"
         "dos): the files named and written as the list window writes\n"
         "them, each programme marked \"Выгружен в файл.\"; a file that\n"
         "exists is kept and reported (exit status 1 at the end) unless\n"
         "--force is given",
         checkExport, runExport},
    };
    return table;
}

const Step* findStep(const std::string& name) {
    for (const Step& step : steps()) {
        // An exact, case-sensitive match; an unknown name gives nullptr.
        if (name == step.name)
            return &step;
    }
    return nullptr;
}

}  // namespace mirvaly::doc
