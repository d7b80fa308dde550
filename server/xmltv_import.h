#pragma once

// An XMLTV listing (the interchange format of web guides and grabbers) turned
// into a catalogue the reference service serves like any other.
//
// Every channel gets one "TAB" programme per programme week in which it has
// broadcasts: variant "R", no subvariant, category "XMLTV" (the gluing leaves
// out programmes without one), its display name as the channel (the one
// marked lang="ru" when there is one, else the first, else the channel id),
// the week's first day as its date, the channel's place in the file as its
// number, no time shift. Its items are the broadcasts in start order, at
// Moscow time (+0300), the time written "h.mm"; a broadcast before 05:00
// belongs to the previous day's listing, as printed guides have it. The title
// gives the short title, the description (or else the title) the full title,
// the first category the type; of several elements of a kind, the first one
// marked lang="ru" wins over the first one. Texts are single lines with runs
// of blanks made one; characters Windows-1251 lacks are transliterated or
// written as '?', and counted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/catalogue.h"

namespace mirvaly::reference {

// The file is not well-formed XML, or not XMLTV at all (its root is not <tv>).
class XmltvError : public CatalogueError {
public:
    // what() reads "line L: message".
    XmltvError(int64_t line, const std::string& message);
    int64_t line;
};

struct XmltvImportOptions {
    // Days since 1970 of the first programme week's first day: broadcasts of
    // earlier listing days are left out, and weeks run seven days from it.
    // Without it, weeks run from Monday to Sunday.
    std::optional<int64_t> startDay;
    std::string subscriber;  // Windows-1251; empty: the catalogue serves everyone
    int64_t firstKey = 0;    // key of the first programme, the next ones count up; 0: now
};

struct XmltvImport {
    Catalogue catalogue;
    size_t transliterated = 0;  // characters Windows-1251 lacks, written as near letters
    size_t replaced = 0;        // characters Windows-1251 lacks, written as '?'
    size_t unusable = 0;        // broadcasts left out: no readable start, or no channel
    size_t beforeStart = 0;     // broadcasts left out: listed before the start day
    size_t cutTexts = 0;        // channel names and types cut to their store column

    // One English line for each kind of loss above; none when nothing was lost.
    std::vector<std::string> warnings() const;
};

// Reads the file's bytes (any encoding its declaration names that the
// codecs know; UTF-8 without one). Throws XmltvError with the parser's
// message and line when the file is not well-formed or not XMLTV.
XmltvImport importXmltv(std::string_view fileBytes, const XmltvImportOptions& options = {});

// Seconds since 1970 (UTC) of an XMLTV time: "YYYYMMDDhhmm[ss]", then
// optionally a zone "+hhmm" / "-hhmm" or UTC, GMT, BST, MSK; without a zone
// the time is UTC. Nothing when the text is not such a time.
std::optional<int64_t> parseXmltvTime(std::string_view text);

}  // namespace mirvaly::reference
