// Throughput of the text cores over generated listings of 1 MB and 10 MB: the
// time shift with and without the clean-up, and rule rewrites (equal MB/s at
// both sizes means the work grows linearly).

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/text_listing.h"
#include "common/codec.h"
#include "output/clean_and_shift.h"
#include "textproc/pattern_engine.h"

namespace {

// Generates each size once, on first use and outside any timed loop, and keeps it for later runs.
// megabytes << 20 gives bytes: 1 becomes 1,048,576 and 10 becomes 10,485,760. The fixed seed 7
// gives the same text every time.
const std::string& listing(size_t megabytes) {
    static std::map<size_t, std::string> cache;
    auto it = cache.find(megabytes);
    if (it == cache.end())
        it = cache.emplace(megabytes, mirvaly::bench::ListingGenerator(7).make(megabytes << 20))
                 .first;
    return it->second;
}

// range(0) is the clean-up flag (0 or 1) and range(1) the size in MB. The byte rate counts input
// bytes, and out_MB is the size of the last output.
void BM_CleanAndShiftText(benchmark::State& state) {
    const unsigned char clean = static_cast<unsigned char>(state.range(0));
    const std::string& text = listing(static_cast<size_t>(state.range(1)));
    size_t outSize = 0;
    for (auto _ : state) {
        std::string out = mirvaly::CleanAndShiftText(text, 3, clean, '.');
        outSize = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["out_MB"] = static_cast<double>(outSize) / (1 << 20);
}
// Two flags times two sizes make four runs.
BENCHMARK(BM_CleanAndShiftText)
    ->ArgNames({"clean", "MB"})
    ->ArgsProduct({{0, 1}, {1, 10}})
    ->Unit(benchmark::kMillisecond);

struct Rule {
    const char* name;
    std::string pattern, replacement;
};

// range(0) must be 0 to 3 to stay inside this table, and the ArgsProduct below keeps it there.
const Rule& rule(int index) {
    static const Rule rules[] = {
        {"times", "^#^#:^#^#", "^1^2.^3^4"},
        {"word", mirvaly::cp("Новости"), mirvaly::cp("НОВОСТИ")},
        {"film_line", mirvaly::cp("Х/ф ^~^p"), mirvaly::cp("Фильм ^1^p")},
        {"capitals", "^S^S", "^1"},
    };
    return rules[index];
}

void BM_ReplaceByPattern(benchmark::State& state) {
    const Rule& r = rule(static_cast<int>(state.range(0)));
    const std::string& text = listing(static_cast<size_t>(state.range(1)));
    // The rule is built once, outside the loop, so that only rewrite is timed.
    const mirvaly::PatternRule compiled(r.pattern, r.replacement);
    std::string out;  // its storage is reused from one run to the next
    for (auto _ : state) {
        compiled.rewrite(text, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(r.name);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// Four rules times two sizes make eight runs; the label shows which rule each run used.
BENCHMARK(BM_ReplaceByPattern)
    ->ArgNames({"rule", "MB"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 10}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
