#pragma once

// Gluing by days: the table programmes of several channels of one period
// merged into one document ordered by day, channel and item. The panel
// (Panel1) is only where the person ticks channels and picks a date; what it
// holds is a GluingPanel, filled from the store when the viewer is shown in
// gluing mode, and "Показать." builds the glued document from it. No Qt here:
// the window renders the panel and mirvaly-doc drives the same calls.
//
// The period is the programme date (PROGRAM.DATEPROG) that the list window's
// date list shows, as text: one that is not a "dd.mm.yyyy" date of at least
// 8 characters matches no programme.
//
// Database errors throw DatabaseError; the document is then left as far as
// the gluing got, and the statuses written so far stay in the transaction.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"
#include "viewer/programme_document.h"

namespace mirvaly {

// What the gluing panel shows and the person chose on it.
class GluingPanel {
public:
    // CheckListBox1: one line per "TAB" programme of the period, CHENELID +
    // " (" + VARIANT + ") " + SUBVARIANT, in programme number order; the
    // document's glueKeys() holds their keys at the same index.
    const std::vector<std::string>& channelLines() const { return m_lines; }
    bool isChecked(size_t line) const { return m_checked.at(line); }
    void setChecked(size_t line, bool checked) { m_checked.at(line) = checked; }
    size_t checkedCount() const;

    // CheckBox3 "Выбрать / Убрать ВСЕ КАНАЛЫ": every line takes its state.
    bool allSelected() const { return m_allSelected; }
    void selectAll(bool checked);

    // RadioGroup1 "Выбор даты": item 0 "Вся неделя", then dates()[i - 1]
    // ("dd.mm.yyyy", ascending) as item i.
    const std::vector<std::string>& dates() const { return m_dates; }
    int chosenDate() const { return m_chosenDate; }
    // Clamped into 0 .. dates().size().
    void chooseDate(int item);
    // The chosen broadcast date's text; empty for "Вся неделя".
    std::string chosenDateText() const;

    // An empty panel: no lines, no dates, "Вся неделя", the box unticked.
    void clear();
    void addLine(std::string line);
    void addDate(std::string date);

private:
    std::vector<std::string> m_lines;
    std::vector<char> m_checked;
    bool m_allSelected = false;
    std::vector<std::string> m_dates;
    int m_chosenDate = 0;
};

// The programme date of the gluing period read from the list's date text;
// nothing when the text is shorter than 8 characters or not a date.
std::optional<Date> gluingPeriod(std::string_view listDateText);

// The panel filled as the viewer's show step does it in gluing mode: the box
// unticked, the text view cleared, one unticked line per "TAB" programme of
// the period (the document's glueKeys() in step), and the period's broadcast
// dates in ascending order after "Вся неделя", which is chosen.
void fillGluingPanel(GluingPanel& panel, ProgrammeDocument& document, Database& database,
                     std::string_view listDateText);

struct GluingOptions {
    std::string listDateText;  // read again at each press, as the list shows it then
    bool shiftTimeChecked = true;
};

// "Показать." (SpeedButton3Click) on the document:
// - the text view and the editor cleared, every grid row emptied, table mode;
// - the items of the ticked programmes of the period (of the chosen date
//   only, unless "Вся неделя"), those of category "Гиды" or of no category
//   left out, ordered by broadcast date, programme number and item order,
//   become rows: for each new date a separator and the day heading ("",
//   date, "", DayNames[weekday] + ", " + day + " " + MonthNames[month]); for
//   each change of channel a separator and the channel heading ("", date, "",
//   CHENELID), the previous channel kept over a change of day; then the item
//   row (its own grid row number, date, time, full title, type, short title,
//   channel), time and titles shifted by the programme's SHIFTTIME when the
//   option is ticked. A channel's rows without a time before its first timed
//   row are dropped;
// - each programme at whose rows the channel changed is marked "Просм. в
//   склейке" unless it is "Выгружен в файл." (not committed here);
// - the grid ends with one empty row; with nothing found it keeps its row
//   count, all rows empty;
// - the document's channelShifts() get the shift each glued channel's rows
//   took (the first programme's, where one channel has two).
// Returns the number of item rows.
int glueByDays(ProgrammeDocument& document, Database& database, const GluingPanel& panel,
               const GluingOptions& options);

}  // namespace mirvaly
