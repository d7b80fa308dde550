// The viewer's rewriting of a large document: the abbreviated variant of
// 28,000 rows by 150 abbreviation rules (and 10 SOKR replacements), and a
// replacement category of 50 rules over the same rows in the table (full
// title, with periods; short title) and as text lines (with the clean-up
// pass). Each should stay well under a second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/codec.h"
#include "output/clean_and_shift.h"
#include "rewriting_rules.h"
#include "textproc/abbreviation.h"
#include "textproc/auto_replace.h"

namespace {

using namespace mirvaly;
using bench::cpAll;
using bench::makeCategory;
using bench::makeSokrRules;

constexpr size_t kRows = 28000;

class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed * 2654435761u + 1) {}
    size_t pick(size_t n) {
        m_state ^= m_state << 13, m_state ^= m_state >> 7, m_state ^= m_state << 17;
        return static_cast<size_t>(m_state % n);
    }

private:
    uint64_t m_state;
};

// Rows as a glued week of listings holds them: a time, a full title with
// kinds, quoted names and remarks, a delivered type and name.
GridRows makeRows() {
    Random r(11);
    const auto kinds = cpAll({"Х/ф ", "Т/с ", "Д/ф ", "М/ф ", "Сериал ", "Ток-шоу ", "", "", ""});
    const auto names = cpAll({"\"Война и мир\"", "\"КУХНЯ\"", "\"Остров\"", "\"ВРЕМЯ\"",
                              "\"Москва слезам не верит\"", "\"След\" \"Новое дело\"",
                              "\"Улицы разбитых фонарей\": \"Дело\"", "Новости", "Погода",
                              "Футбол. Чемпионат России", "\"Пусть говорят\""});
    const auto tails =
        cpAll({"", ". 1-я серия", " (12+)", ". Фильм 2-й", ", 2015 г.", " /Россия/"});
    GridRows rows;
    rows.reserve(kRows + 1);
    for (size_t i = 0; i < kRows; ++i) {
        GridRow& row = rows.emplace_back();
        row[kColNumber] = std::to_string(i + 1);
        row[kColDate] = "01.02.2024";
        row[kColTime] = std::to_string(r.pick(24)) + ":" + std::to_string(10 + r.pick(50));
        row[kColFullTitle] =
            kinds[r.pick(kinds.size())] + names[r.pick(names.size())] + tails[r.pick(tails.size())];
        row[kColType] = r.pick(3) == 0 ? cp("Х/ф") : "";
        row[kColShortTitle] = names[r.pick(names.size())];
        row[kColChannel] = cp("Первый");
    }
    rows.emplace_back();  // the trailing empty row
    return rows;
}

std::vector<std::string> textLines(const GridRows& rows) {
    std::vector<std::string> lines;
    lines.reserve(rows.size());
    for (const GridRow& row : rows)
        lines.push_back(row[kColTime] + " " + row[kColFullTitle]);
    return lines;
}

const GridRows& rows() {
    static const GridRows r = makeRows();
    return r;
}

// Times `rewrite` on a fresh copy of the rows in every iteration; the copy
// is not timed.
template <typename Rewrite>
void timeOnFreshRows(benchmark::State& state, size_t ruleCount, Rewrite rewrite) {
    for (auto _ : state) {
        state.PauseTiming();
        GridRows doc = rows();
        state.ResumeTiming();
        rewrite(doc);
        benchmark::DoNotOptimize(doc.data());
    }
    state.counters["rows"] = static_cast<double>(rows().size());
    state.counters["rules"] = static_cast<double>(ruleCount);
}

void BM_AbbreviateRows(benchmark::State& state) {
    const SokrRules rules = makeSokrRules();
    const ReplacementRules category = makeCategory();
    const ReplacementRules sokr(category.begin(), category.begin() + 10);
    timeOnFreshRows(state, rules.size(), [&](GridRows& doc) { abbreviateRows(doc, rules, sokr); });
}
BENCHMARK(BM_AbbreviateRows)->Unit(benchmark::kMillisecond);

void BM_AutoReplaceTable(benchmark::State& state) {
    const ReplacementRules rules = makeCategory();
    const int column = static_cast<int>(state.range(0));
    timeOnFreshRows(state, rules.size(),
                    [&](GridRows& doc) { autoReplaceTable(doc, column, rules); });
}
BENCHMARK(BM_AutoReplaceTable)
    ->ArgName("column")
    ->Arg(kColFullTitle)
    ->Arg(kColShortTitle)
    ->Unit(benchmark::kMillisecond);

void BM_AutoReplaceText(benchmark::State& state) {
    const ReplacementRules rules = makeCategory();
    const std::vector<std::string> lines = textLines(rows());
    const LineCleanup cleanUp = [](std::string_view line) {
        return CleanAndShiftText(line, 0, 1, '.');
    };
    size_t out = 0;
    for (auto _ : state) {
        const std::vector<std::string> result = autoReplaceText(lines, rules, cleanUp);
        out = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["lines_out"] = static_cast<double>(out);
    state.counters["rules"] = static_cast<double>(rules.size());
}
BENCHMARK(BM_AutoReplaceText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
