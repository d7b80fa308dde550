/*
 * Turns a ProgrammeDocument into an XMLTV file and tells the person the outcome through
 * UserPrompts. Both entry points first run exportable, which builds the whole XML in memory with
 * the document's zones and stops with a notice when no programme came out, so nothing is asked or
 * written then. The menu path then asks for a file; the direct path takes the given one. save
 * writes the bytes, and shows either the failure or, after success, the writer's warning.
 */
#include "viewer/xmltv_export.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include "common/codec.h"

namespace mirvaly {
namespace {

const char* const kCaption = "Экспорт в XMLTV";

// The export made, or the person told why there is none.
std::optional<XmltvExport> exportable(const ProgrammeDocument& document, UserPrompts& prompts) {
    XmltvExport written = writeXmltv(document.rows(), documentZones(document));
    if (written.programmes > 0)
        return written;
    std::string text = cp("В документе нет передач с датой и временем: выгружать в XMLTV нечего.");
    if (const std::string why = written.warning(); !why.empty())
        text += "\n" + why;
    prompts.inform(text, cp(kCaption), PromptIcon::Information, false);
    return std::nullopt;
}

XmltvExportOutcome save(const XmltvExport& written, const std::string& path, UserPrompts& prompts) {
    // errno is cleared so that a failure that leaves it untouched shows no stale reason; a nonzero
    // value is appended in parentheses.
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(written.xml.data(), static_cast<std::streamsize>(written.xml.size()));
    file.close();
    // Tested after close, so a failure while flushing on close also counts as a write failure.
    if (!file) {
        const int error = errno;
        prompts.inform(cp("Не удалось записать файл XMLTV") +
                           (error ? std::string(" (") + std::strerror(error) + ")" : "") + ".",
                       cp(kCaption), PromptIcon::Error, false);
        return XmltvExportOutcome::WriteFailed;
    }
    if (const std::string warning = written.warning(); !warning.empty())
        prompts.inform(warning, cp(kCaption), PromptIcon::Warning, false);
    return XmltvExportOutcome::Written;
}

}  // namespace

XmltvZones documentZones(const ProgrammeDocument& document) {
    // A single programme uses one shift for every row; a glued document takes the shift of each of
    // its channels instead.
    if (!document.gluingMode())
        return XmltvZones::shiftedBy(document.appliedShift());
    XmltvZones zones;
    zones.channelShifts = document.channelShifts();
    return zones;
}

std::string xmltvFileName(const ProgrammeDocument& document) {
    std::string name = document.name();
    // Only the separators are replaced, so a name "A/B" gives "A_B.xml".
    for (char& c : name) {
        if (c == '/' || c == '\\')
            c = '_';
    }
    return name + ".xml";
}

XmltvExportOutcome exportDocumentAsXmltv(const ProgrammeDocument& document, UserPrompts& prompts) {
    const std::optional<XmltvExport> written = exportable(document, prompts);
    if (!written)
        return XmltvExportOutcome::NothingToWrite;
    const std::optional<std::string> path =
        prompts.chooseSaveFile(cp(kCaption), xmltvFileName(document), "XMLTV (*.xml)");
    if (!path)
        return XmltvExportOutcome::Cancelled;
    return save(*written, *path, prompts);
}

XmltvExportOutcome writeDocumentAsXmltv(const ProgrammeDocument& document, const std::string& path,
                                        UserPrompts& prompts) {
    const std::optional<XmltvExport> written = exportable(document, prompts);
    if (!written)
        return XmltvExportOutcome::NothingToWrite;
    return save(*written, path, prompts);
}

}  // namespace mirvaly
