/*
 * Runs the rule-driven rewrites of the document: auto-replacement with the chosen category's
 * rules, abbreviation of the grid, the abbreviated lines shown as text, and find-and-replace in
 * one column. Rules come from the database's REPL table in NUM order, and the abbreviation rules
 * come from the document's cache of parallel arrays. Grid edits go through changeRows, and
 * auto-replacement saves an undo state for the mode it changes before it runs.
 */
#include "viewer/document_rewriting.h"

#include "common/codec.h"
#include "output/clean_and_shift.h"

namespace mirvaly {
namespace {

const char* const kNoCategoryText =
    "Сначала создайте хотябы одну категорию в редакторе автозамены слов!";
// The replacement category whose rules finish the abbreviated variant.
const char* const kSokrCategory = "SOKR";

void autoReplaceTableMode(ProgrammeDocument& document, const ReplacementRules& rules) {
    const int currentColumn = document.currentCell().column;
    document.changeRows([&](GridRows& rows) { autoReplaceTable(rows, currentColumn, rules); });
}

// The text view's lines hold no wrapped pieces here, so word wrap has no
// bearing on what the rules see; it is still off while they run and back as
// it was afterwards, as the view's own setting.
void autoReplaceTextMode(ProgrammeDocument& document, const ReplacementRules& rules) {
    const bool wrapped = document.wrapped();
    document.setWrapped(false);
    const LineCleanup cleanUp = [](std::string_view line) {
        return CleanAndShiftText(line, 0, 1, '.');
    };
    document.setTextLines(autoReplaceText(document.textLines(), rules, cleanUp));
    document.setWrapped(wrapped);
}

}  // namespace

ReplacementRules loadReplacementRules(Database& database, std::string_view category) {
    // A category with no rows gives an empty rule list; the columns are looked up by name, so
    // their order in the select does not matter.
    const QueryResult result = database.query("select * from REPL where NAME = ? order by NUM ",
                                              {Value::text(std::string(category))});
    const int pattern = result.column("TEXT");
    const int replacement = result.column("REPL");
    ReplacementRules rules;
    rules.reserve(result.rows.size());
    for (const Row& row : result.rows)
        rules.push_back({row.at(pattern).asText(), row.at(replacement).asText()});
    return rules;
}

SokrRules sokrRules(const SokrRuleCache& cache) {
    // Rule k takes the k-th entry of each of the four cache arrays, and SokrCount sets how many
    // rules there are.
    SokrRules rules(static_cast<size_t>(cache.SokrCount));
    for (size_t k = 0; k < rules.size(); ++k)
        rules[k] = {cache.SokrFindType.at(k), cache.SokrSpType.at(k), cache.SokrZoneFind.at(k),
                    cache.SokrDeystvie.at(k)};
    return rules;
}

AutoReplaceOutcome autoReplaceDocument(ProgrammeDocument& document, Database& database,
                                       UserPrompts& prompts) {
    const int chosen = document.selectedCategory();
    // An empty category list or a selection of -1 returns before any undo state is saved, so the
    // document stays unchanged.
    if (document.categories().empty() || chosen < 0) {
        prompts.inform(cp(kNoCategoryText), kApplicationTitle, PromptIcon::None, false);
        return AutoReplaceOutcome::NoCategory;
    }
    const std::string& category = document.categories()[static_cast<size_t>(chosen)];
    if (document.mode() == ViewMode::Text) {
        // The undo state is saved before the rules are loaded and run, so undo returns to the text
        // as it was.
        document.saveTextUndo();
        autoReplaceTextMode(document, loadReplacementRules(database, category));
        return AutoReplaceOutcome::Text;
    }
    document.saveGridUndo();
    autoReplaceTableMode(document, loadReplacementRules(database, category));
    return AutoReplaceOutcome::Table;
}

void abbreviateDocument(ProgrammeDocument& document, Database& database) {
    const SokrRules rules = sokrRules(document.sokrCache());
    const ReplacementRules sokrReplacements = loadReplacementRules(database, kSokrCategory);
    // Both sets of rules are gathered first, and the rows are then changed in a single changeRows
    // call.
    document.changeRows([&](GridRows& rows) { abbreviateRows(rows, rules, sokrReplacements); });
}

void showAbbreviatedText(ProgrammeDocument& document) {
    TextLines lines;
    lines.reserve(document.rows().size());
    for (const GridRow& row : document.rows())
        appendLines(lines, abbreviatedLine(row));
    // The text is replaced before the mode switch, so the text view opens on the abbreviated
    // lines.
    document.setTextLines(std::move(lines));
    document.setMode(ViewMode::Text);
}

FindReplaceResult findAndReplaceInDocument(ProgrammeDocument& document, std::string_view findText,
                                           std::string_view replaceText, ReplaceMode mode,
                                           UserPrompts& prompts) {
    // Outside table mode, or with the dialog closed, an empty result is returned and the rows are
    // not touched.
    if (document.mode() != ViewMode::Table || mode == ReplaceMode::Closed)
        return {};
    const GridCell remembered = document.currentCell();
    // Each match moves the current cell to the found row in the remembered column; the index
    // counts data rows from 0, so index 0 becomes grid row 1.
    const auto follow = [&](size_t index) {
        document.setCurrentCell({static_cast<int>(index) + 1, remembered.column});
    };
    FindReplaceResult result;
    document.changeRows([&](GridRows& rows) {
        result =
            findAndReplaceInColumn(rows, remembered.column, static_cast<size_t>(remembered.row - 1),
                                   findText, replaceText, mode, prompts, follow);
    });
    return result;
}

}  // namespace mirvaly
