#pragma once

// "Экспорт в XMLTV...": the document's grid (a single programme or a glued
// document, whichever mode is shown) written as an XMLTV file by writeXmltv
// (output/xmltv_writer.h), for web guides, set-top listings and other
// editors' tools.
//
// The person is told, through the prompts and captioned "Экспорт в XMLTV":
// that there is nothing to export when the grid holds no item that can be
// written (no file is written then); which rows were left out, after the
// file is written; and that the file could not be written.

#include <string>

#include "common/user_prompts.h"
#include "output/xmltv_writer.h"
#include "viewer/programme_document.h"

namespace mirvaly {

// Where the document's times stand: the shift applied at loading for a
// single programme; for a glued document the shift of each glued channel
// (what survives row edits), 0 for rows of any other channel.
XmltvZones documentZones(const ProgrammeDocument& document);

enum class XmltvExportOutcome {
    Written,         // the file is written (a warning may have been shown)
    NothingToWrite,  // no programme in the grid: told, nothing asked or written
    Cancelled,       // the person cancelled the save dialog
    WriteFailed,     // the file could not be written: told
};

// The menu command: asks for the file with the save dialog (default name
// the document's name + ".xml"), then writes it.
XmltvExportOutcome exportDocumentAsXmltv(const ProgrammeDocument& document, UserPrompts& prompts);

// The same into `path` (bytes as the file system takes them) without
// asking; an existing file is replaced.
XmltvExportOutcome writeDocumentAsXmltv(const ProgrammeDocument& document, const std::string& path,
                                        UserPrompts& prompts);

// The save dialog's default name: the document's name + ".xml", with the
// path separators a channel name may hold made "_".
std::string xmltvFileName(const ProgrammeDocument& document);

}  // namespace mirvaly
