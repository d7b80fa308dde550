#pragma once

// The abbreviated variant: each broadcast reduced to its time, a short type
// and the programme's name, built from the full titles by the abbreviation
// rules (table SOKR) and then rewritten by the replacement rules of the
// category "SOKR".
//
// Per row (the grid's rows below the header, the trailing empty row
// included, where every stage leaves the cells empty), reading the full
// title (kColFullTitle) and rewriting the type (kColType) and short title
// (kColShortTitle) only:
//   A  the quoted names are cut out of the full title into five slots; the
//      short title is made of the first four, only the capitalised ones
//      (6 or more bytes, at most one small Latin or Russian letter) when any
//      slot was capitalised at any moment; adjacent quotes of two names are
//      joined as '". "'. The rest of the title is the "outside text".
//   B  every rule in order: its zone names the text searched (0 the outside
//      text, 1 the current short title, 2 the full title; any other zone
//      never matches), compared without regard to case (common/text.h); a
//      matching rule clears the short title (action "N"), marks the quotes
//      for removal (action '"'), deletes its find text from the short title
//      (action "D", zones 1 and 2), and writes its type when it has one, so
//      the last matching rule with a type wins. An empty find text never
//      matches. With no type in the end, the short title is the full title.
//   C  a closing period on the short title, or on the type when the short
//      title is empty.
//   D  the quotes removed from the short title when a rule asked for it or
//      when the full title was one quoted name and nothing else.
// Then, after all rows:
//   E  the "SOKR" replacement rules, in order, over every short title; no
//      periods added.
//
// Nothing here reads the store: the caller passes the rule cache and the
// "SOKR" rules. All functions are total and terminate on any input.

#include <string>
#include <string_view>
#include <vector>

#include "common/grid_row.h"
#include "textproc/auto_replace.h"

namespace mirvaly {

// One abbreviation rule, as the viewer caches it.
struct SokrRule {
    std::string findType;  // FIND_TYPE: the text looked for
    std::string spType;    // SP_TYPE: the type written; empty writes none
    int zoneFind = 0;      // ZONE_FIND as a number (sokrZoneFromText)
    std::string deystvie;  // DEYSTVIE: "N", "D", "\"" or anything else (none)
};
using SokrRules = std::vector<SokrRule>;  // the rule cache, in PRIOR order

// The number a ZONE_FIND text stands for: its whole-number value (blanks at
// either end ignored, an optional sign), 0 when it is empty, NULL (pass an
// empty text) or not a number in the range of int.
int sokrZoneFromText(std::string_view zoneFind);

// Stages A to D on one row.
void abbreviateRow(GridRow& row, const SokrRules& rules);

// The whole abbreviation: stages A to D on every row in order, then stage E
// with `sokrReplacements`.
void abbreviateRows(GridRows& rows, const SokrRules& rules,
                    const ReplacementRules& sokrReplacements);

// The abbreviated text, one line per row: the trimmed time and a space, the
// trimmed type and a space, the trimmed short title. The time and its space
// are left out when the time cell is empty, the type and its space when the
// type cell is empty (tested before trimming).
std::string abbreviatedLine(const GridRow& row);
std::vector<std::string> abbreviatedLines(const GridRows& rows);

}  // namespace mirvaly
