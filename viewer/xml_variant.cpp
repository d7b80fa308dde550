/*
 * Builds the XML variant of a grid as text lines: three opening lines, one self-closing ROW line
 * per grid row with six escaped attributes, then two closing tags.
 */
#include "viewer/xml_variant.h"

#include "viewer/xml_escape.h"

namespace mirvaly {

std::vector<std::string> xmlVariantLines(const GridRows& rows) {
    std::vector<std::string> lines;
    // Five fixed lines plus one per row, so three rows give eight lines and no reallocation
    // happens.
    lines.reserve(rows.size() + 5);
    lines.emplace_back("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>");
    lines.emplace_back("<DATAPACKET Version=\"2.0\">");
    lines.emplace_back("<ROWDATA>");
    for (const GridRow& row : rows) {
        std::string line = "<ROW CHENELNAME=\"";
        line += XmlEscape(row[kColChannel]);
        line += "\" EFIRDATE=\"";
        line += XmlEscape(row[kColDate]);
        line += "\" EFIRTIME=\"";
        line += XmlEscape(row[kColTime]);
        line += "\" TEXT=\"";
        line += XmlEscape(row[kColFullTitle]);
        line += "\" TYPE=\"";
        line += XmlEscape(row[kColType]);
        line += "\" NAME=\"";
        line += XmlEscape(row[kColShortTitle]);
        line += "\" />";
        lines.push_back(std::move(line));
    }
    lines.emplace_back("</ROWDATA>");
    lines.emplace_back("</DATAPACKET>");
    return lines;
}

}  // namespace mirvaly
