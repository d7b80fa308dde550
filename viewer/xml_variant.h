#pragma once

// The XML variant of a document: a DATAPACKET with one ROW element per grid
// row, its attribute values passed through XmlEscape and written in
// Windows-1251 as held. One line per element, no indentation.

#include <string>
#include <vector>

#include "common/grid_row.h"

namespace mirvaly {

// The lines of the XML text for grid rows 1 to the last (`rows`, the empty
// trailing row included): the declaration, DATAPACKET, ROWDATA, one ROW line
// per row (CHENELNAME col 6, EFIRDATE col 1, EFIRTIME col 2, TEXT col 3,
// TYPE col 4, NAME col 5; column 0 is not written), and the closing tags.
// A line break inside a cell is written as it is, so such a ROW spans two
// lines once the text is split into lines.
std::vector<std::string> xmlVariantLines(const GridRows& rows);

}  // namespace mirvaly
