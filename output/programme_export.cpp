/*
 * Exports programmes to files, one key at a time. exportProgrammes drives one ExportRun over the
 * keys. For each key, exportOne reads the PROGRAM row and builds a file name. It then picks the
 * path through target (the dialog, the folder, or the rule for an existing file), and write builds
 * the bytes, writes them and sets the status. Between keys the run keeps its folder and whether
 * the first dialog is still due, and it stops at the first failed write.
 */
#include "output/programme_export.h"

#include <algorithm>
#include <filesystem>

#include "common/codec.h"
#include "common/text.h"
#include "output/clean_and_shift.h"
#include "output/document_format.h"
#include "output/file_writer.h"
#include "textproc/auto_replace.h"

namespace mirvaly {
namespace {

namespace fs = std::filesystem;

const char* const kCaption = "Выгрузка программ в файлы";
const char* const kSaveTitle = "Выгрузить программу в файл";
const char* const kExistsText = "Файл с таким именем уже существует.";
const char* const kExistsCaption = "Перезаписать файл?";

// One PROGRAM row as readStored reads it: shift is SHIFTTIME, and key is the DATEKEY it was read
// by.
struct StoredProgramme {
    int64_t key = 0;
    std::string channel, variant, subvariant, fileName, text;
    int shift = 0;

    // FILENAME of 2 or more characters: the programme is an attached file.
    bool attached() const { return fileName.size() >= 2; }
};

std::optional<StoredProgramme> readStored(Database& database, int64_t key) {
    const QueryResult r = database.query(
        "select CHENELID, VARIANT, SUBVARIANT, FILENAME, TEXT, SHIFTTIME from PROGRAM "
        "where DATEKEY = ?",
        {Value::integer(key)});
    // Only the first row for the key is used; no row means the programme is missing.
    if (r.rows.empty())
        return std::nullopt;
    const Row& row = r.rows[0];
    return StoredProgramme{key,
                           row[0].asText(),
                           row[1].asText(),
                           row[2].asText(),
                           row[3].asText(),
                           row[4].asText(),
                           static_cast<int>(row[5].asInteger())};
}

// The whole text as the text view would hold it before it is written.
std::string documentText(Database& database, const StoredProgramme& programme) {
    const QueryResult items = database.query("select EFIRTIME, TEXT from P where DATEKEY = " +
                                             std::to_string(programme.key) + " order by ID ");
    // Without items in P, the stored TEXT is the document as it is.
    if (items.rows.empty())
        return programme.text;
    std::vector<std::string> lines;
    lines.reserve(items.rows.size());
    for (const Row& item : items.rows) {
        const std::string time = item[0].asText();
        // An item with time "10.00" and text "News" gives the line "10.00 News"; an empty time
        // gives the text alone.
        lines.push_back(time.empty() ? item[1].asText() : time + " " + item[1].asText());
    }
    return joinLinesCrLf(lines);
}

std::vector<std::string> documentLines(Database& database, const StoredProgramme& programme,
                                       bool shiftTime) {
    std::string text = documentText(database, programme);
    // The header is added only when the text is shifted, and it goes before the shifted text, so
    // the header itself is neither cleaned nor shifted.
    if (programme.shift != 0 && shiftTime)
        text = timeZoneHeader(programme.shift) + CleanAndShiftText(text, programme.shift, 0, '.');
    return splitTextLines(text);
}

// Bytes below 0x20 and < > " | ? * are refused; bytes from 0x80 up, the Cyrillic letters among
// them, pass.
bool refusedByFileSystems(char c) {
    return static_cast<unsigned char>(c) < 0x20 ||
           std::string_view("<>\"|?*").find(c) != std::string_view::npos;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\' || c == ':';
}

// Blanks at both ends and dots at the end go (a file system drops them or
// reads them as folders); nothing, "." and ".." are no name.
std::optional<std::string> finishedName(std::string name) {
    // Example: "  show. . " trims to "show. .", then loses its trailing dots and blanks and gives
    // "show"; ".." loses everything and gives nothing.
    std::string_view rest = trimmed(name);
    while (!rest.empty() && (rest.back() == '.' || isBlank(rest.back())))
        rest.remove_suffix(1);
    if (rest.empty())
        return std::nullopt;
    return std::string(rest);
}

std::string filterFor(const StoredProgramme& programme, DocumentFormat format) {
    return programme.attached() ? cp("Все файлы (*)") : documentFilter(format);
}

// One run of the export: the folder chosen so far and whether the first
// dialog has been shown.
class ExportRun {
public:
    // m_dialogDue starts as askForFirst and m_folder as the settings' folder. Both change during
    // the run, so one ExportRun has to serve all the keys of one export.
    ExportRun(Database& database, const ExportSettings& settings, UserPrompts& prompts)
        : m_database(database),
          m_settings(settings),
          m_prompts(prompts),
          m_format(documentFormatFromSetting(settings.fileFormat)),
          m_folder(settings.folder),
          m_dialogDue(settings.askForFirst) {}

    ExportedProgramme exportOne(int64_t key);
    const std::string& folder() const { return m_folder; }

private:
    std::optional<std::string> fileNameOf(const StoredProgramme& programme);
    ExportedProgramme target(const StoredProgramme& programme, const std::string& name);
    std::optional<std::string> askPath(const StoredProgramme& programme, const std::string& name);
    ExportedProgramme write(const StoredProgramme& programme, ExportedProgramme done);

    Database& m_database;
    const ExportSettings& m_settings;
    UserPrompts& m_prompts;
    DocumentFormat m_format;
    std::string m_folder;
    bool m_dialogDue;
};

std::optional<std::string> ExportRun::fileNameOf(const StoredProgramme& programme) {
    if (programme.attached()) {
        // An attached file keeps its own name and gets no extension. An unusable name is told
        // here, so the caller only records BadName.
        std::optional<std::string> name = plainFileName(programme.fileName);
        if (!name)
            m_prompts.inform(cp("Имя вложенного файла программы ") + programme.channel + " (\"" +
                                 programme.fileName +
                                 cp("\") не оставляет имени файла без папок. Программа не "
                                    "выгружена."),
                             cp(kCaption), PromptIcon::Warning, false);
        return name;
    }
    // Example: channel "A", variant "1" and an empty subvariant give "A_1 ", trimmed to "A_1",
    // then "A_1.txt" for TXT.
    const std::string composed = std::string(
        trimmed(programme.channel + "_" + programme.variant + " " + programme.subvariant));
    std::optional<std::string> name = composedFileName(composed);
    if (name)
        *name += documentExtension(m_format);
    return name;
}

std::optional<std::string> ExportRun::askPath(const StoredProgramme& programme,
                                              const std::string& name) {
    // The dialog opens in the run's current folder. For an attached file it offers all files
    // instead of the format's filter.
    return m_prompts.chooseSaveFile(cp(kSaveTitle), name, filterFor(programme, m_format), m_folder);
}

// Where the programme goes: the first dialog, or the export's folder and
// the question for a file that exists.
ExportedProgramme ExportRun::target(const StoredProgramme& programme, const std::string& name) {
    ExportedProgramme done{programme.key, ExportStep::Cancelled, {}};
    // The dialog is due only once per run, whether it is confirmed or cancelled; after a cancel,
    // the next programme goes straight into the folder.
    if (m_dialogDue) {
        m_dialogDue = false;
        const std::optional<std::string> chosen = askPath(programme, name);
        if (!chosen)
            return done;
        // The folder of the chosen path becomes the folder of every later programme of this run.
        m_folder = fs::path(*chosen).parent_path().string();
        done.path = *chosen;
        done.step = ExportStep::Written;
        return done;
    }
    // The name is turned from Windows-1251 into the system's text before it is joined to the
    // folder; with no folder, it stays relative to the current one.
    const std::string systemName = cp1251ToSystemText(name);
    done.path = m_folder.empty() ? systemName : (fs::path(m_folder) / systemName).string();
    std::error_code ignored;
    // Only not_found counts as free. Links are not followed, so a link, even a dangling one,
    // counts as an existing file.
    if (fs::symlink_status(done.path, ignored).type() == fs::file_type::not_found) {
        done.step = ExportStep::Written;
        return done;
    }
    switch (m_settings.existing) {
        case ExistingFile::Overwrite:
            done.step = ExportStep::Written;
            return done;
        case ExistingFile::Keep:
            done.step = ExportStep::KeptExisting;
            return done;
        case ExistingFile::Ask:
            break;
    }
    // Yes keeps the path in the folder. No opens the save dialog with the same name, and whatever
    // path is chosen there is used as it is.
    if (m_prompts.askYesNo(cp(kExistsText), cp(kExistsCaption))) {
        done.step = ExportStep::Written;
        return done;
    }
    const std::optional<std::string> chosen = askPath(programme, name);
    if (!chosen)
        return done;
    done.path = *chosen;
    done.step = ExportStep::Written;
    return done;
}

ExportedProgramme ExportRun::write(const StoredProgramme& programme, ExportedProgramme done) {
    // An attached file is written as its stored TEXT bytes; any other programme is built from its
    // lines in the run's format.
    const std::string bytes =
        programme.attached()
            ? programme.text
            : writeDocument(m_format, documentLines(m_database, programme, m_settings.shiftTime));
    const FileWriteResult result = writeWholeFile(done.path, bytes);
    if (!result.written) {
        // The failure is told here, so the caller only sees WriteFailed and stops; this
        // programme's status is left as it was.
        m_prompts.inform(fileWriteFailureText(done.path, result.reason) + "\n" +
                             cp("Выгрузка остановлена. Программы, записанные до этого файла, "
                                "отмечены \"Выгружен в файл.\"."),
                         cp(kCaption), PromptIcon::Error, false);
        done.step = ExportStep::WriteFailed;
        return done;
    }
    // The status is set only after the file is written; the NOT LIKE condition leaves a row
    // already so marked untouched.
    m_database.execute(cp("update PROGRAM set STATUS = 'Выгружен в файл.' where DATEKEY = ") +
                       std::to_string(programme.key) +
                       cp(" and STATUS NOT LIKE('Выгружен в файл.') "));
    return done;
}

ExportedProgramme ExportRun::exportOne(int64_t key) {
    const std::optional<StoredProgramme> programme = readStored(m_database, key);
    if (!programme)
        return {key, ExportStep::Missing, {}};
    const std::optional<std::string> name = fileNameOf(*programme);
    if (!name)
        return {key, ExportStep::BadName, {}};
    ExportedProgramme done = target(*programme, *name);
    // Cancelled and KeptExisting come back from target and end this key without writing.
    if (done.step != ExportStep::Written)
        return done;
    return write(*programme, std::move(done));
}

}  // namespace

int ExportReport::count(ExportStep step) const {
    return static_cast<int>(
        std::count_if(programmes.begin(), programmes.end(),
                      [&](const ExportedProgramme& p) { return p.step == step; }));
}

ExportReport exportProgrammes(Database& database, const std::vector<int64_t>& keys,
                              const ExportSettings& settings, UserPrompts& prompts) {
    ExportRun run(database, settings, prompts);
    ExportReport report;
    for (const int64_t key : keys) {
        report.programmes.push_back(run.exportOne(key));
        // The failed programme stays in the report as its last entry.
        if (report.programmes.back().step == ExportStep::WriteFailed) {
            report.stopped = true;
            break;
        }
    }
    report.folder = run.folder();
    return report;
}

std::string timeZoneHeader(int hours) {
    return cp("Программа адаптированная к часовому поясу\nсмещение: ") + std::to_string(hours) +
           cp(" ч. относительно МСК. \n\n");
}

std::optional<std::vector<std::string>> exportDocumentLines(Database& database, int64_t key,
                                                            bool shiftTime) {
    const std::optional<StoredProgramme> programme = readStored(database, key);
    if (!programme)
        return std::nullopt;
    return documentLines(database, *programme, shiftTime);
}

std::optional<std::string> plainFileName(std::string_view name) {
    // The reverse search finds the last separator; rend() - last is the index just after it, or 0
    // when there is none, so "a/b\c.txt" keeps "c.txt".
    const auto last = std::find_if(name.rbegin(), name.rend(), isSeparator);
    std::string plain;
    // Refused characters are dropped, not replaced: "a?b" becomes "ab".
    for (const char c : name.substr(static_cast<size_t>(name.rend() - last)))
        if (!refusedByFileSystems(c))
            plain += c;
    return finishedName(std::move(plain));
}

std::optional<std::string> composedFileName(std::string_view name) {
    std::string plain(name);
    // Unlike in plainFileName, a separator is not a cut but becomes "_": "A/B" becomes "A_B".
    for (char& c : plain)
        if (isSeparator(c) || refusedByFileSystems(c))
            c = '_';
    return finishedName(std::move(plain));
}

}  // namespace mirvaly
