#pragma once

// The viewer's document written as an XMLTV listing, the interchange format of
// web guides, set-top boxes and other editors' tools.
//
// The rows are the document's grid rows (the header row is not one of them),
// a single programme or a glued document. Every item row (column 0 not empty)
// becomes a <programme>, in grid order; separator, heading and empty rows are
// skipped. Its start is the date of column 1 ("dd.mm.yyyy") and the time of
// column 2 (h.mm, hh.mm, h:mm, hh:mm, the last two also with ":ss"; hours
// 24 to 29 count on past midnight). A time earlier than the previous item's of
// the same channel and date lies after midnight, on the next day. Its stop is
// the start of the channel's next item, when that is later. Title: the short
// title (column 5), else the full title (column 3), else the type (column 4);
// desc: the full title when it differs from the title; category: the type.
// A row whose date or time cannot be read, or which has no title at all, is
// left out and counted (an untitled row still ends the item before it).
//
// Each distinct channel (column 6) with a programme gets one <channel>: its id
// is xmltvChannelId of the name, made unique within the file by ".2", ".3"
// ...; its <display-name lang="ru"> is the name. Texts lose blanks and
// no-break spaces at their ends, their control characters are written as
// blanks, and they are converted to UTF-8.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/grid_row.h"

namespace mirvaly {

// Where a document's times stand. The service delivers Moscow time (+0300);
// when the viewer shifted a programme's times by its SHIFTTIME at loading,
// that programme's rows read Moscow time plus SHIFTTIME hours, so their zone
// is +0300 plus that. The shift of a row is, first match wins: rowShifts[row]
// when rowShifts has one entry per row; channelShifts of its channel cell
// (trimmed); `shift`. Pass 0 for a programme whose times were not shifted.
//
// Per channel is what survives the user's row edits: a glued document passes
// each glued programme's applied shift under its CHENELID.
struct XmltvZones {
    int shift = 0;
    std::map<std::string, int> channelShifts;  // Windows-1251 channel name -> hours
    std::vector<int> rowShifts;                // one per row, or empty

    // Every row shifted alike: a single programme (0 when it was not shifted).
    static XmltvZones shiftedBy(int hours);

    int shiftOf(size_t row, std::string_view channel) const;
};

struct XmltvExport {
    std::string xml;  // the file's bytes: UTF-8 XML with <!DOCTYPE tv SYSTEM "xmltv.dtd">
    int channels = 0;
    int programmes = 0;
    int unreadableRows = 0;  // item rows left out: their date or time cannot be read
    int untitledRows = 0;    // item rows left out: no short title, full title or type

    // What the user is told about the rows left out, in Windows-1251, one
    // line per kind; empty when none was left out.
    std::string warning() const;
};

// Never throws beyond std::bad_alloc. A document without readable items gives
// a file with no programme, which XMLTV readers accept but do not use: the
// caller decides whether to write it (programmes == 0).
XmltvExport writeXmltv(const GridRows& rows, const XmltvZones& zones = {});

// The channel id of a Windows-1251 channel name: the name romanised, lower
// case, its runs of letters and digits joined by "." ("Первый канал" gives
// "pervyy.kanal"); a name of one word gets ".ru" ("НТВ" gives "ntv.ru"), since
// XMLTV ids have at least two parts; a name without letters or digits gives
// "unnamed.channel".
std::string xmltvChannelId(std::string_view channelName);

}  // namespace mirvaly
