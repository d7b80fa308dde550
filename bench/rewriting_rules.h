#pragma once

// Rule sets the size of a real editor's: 150 abbreviation rules, a few of
// which match a listing's kinds, news and weather while the rest mostly
// miss, and a replacement category of 50 rules (times, kinds, wildcards,
// "Del"; most miss). The rewriting benchmarks and the viewer benchmark use
// the same sets.

#include <initializer_list>
#include <string>
#include <vector>

#include "common/codec.h"
#include "textproc/abbreviation.h"
#include "textproc/auto_replace.h"

namespace mirvaly::bench {

inline std::vector<std::string> cpAll(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* s : utf8)
        out.push_back(cp(s));
    return out;
}

inline SokrRules makeSokrRules() {
    struct Known {
        const char *find, *type, *zone, *action;
    };
    const Known known[] = {
        {"Х/ф", "Х/ф", "0", "0"},
        {"Сериал", "Т/с", "0", "0"},
        {"Т/с", "Т/с", "0", "0"},
        {"Д/ф", "Д/ф", "0", "0"},
        {"М/ф", "М/ф", "0", "0"},
        {"Ток-шоу", "Ток-шоу", "0", "\""},
        {"Новости", "Новости", "2", "N"},
        {"Погода", "Погода", "2", "N"},
        {"Футбол", "Футбол", "2", "0"},
        {". 1-я серия", "", "1", "D"},
        {"\"Улицы разбитых фонарей\":", "Т/с", "2", "D"},
    };
    SokrRules rules;
    for (const Known& k : known)
        rules.push_back({cp(k.find), cp(k.type), sokrZoneFromText(k.zone), cp(k.action)});
    // The rest mostly miss, as most of a real rule set does for one listing.
    const auto words = cpAll({"Концерт", "Телеигра", "Биатлон", "Хоккей", "Теннис", "Мультсериал",
                              "Документальный", "Художественный", "Спектакль", "Шоу"});
    const auto actions = cpAll({"0", "0", "D", "N", "\""});
    for (size_t i = rules.size(); i < 150; ++i) {
        const std::string& word = words[i % words.size()];
        rules.push_back({word + " " + std::to_string(i), word, static_cast<int>(i % 3),
                         actions[i % actions.size()]});
    }
    return rules;
}

// A category of 50 rules: words, times, the kinds, wildcards; most miss.
inline ReplacementRules makeCategory() {
    ReplacementRules rules = {
        {"^#^#:^#^#", "^1^2.^3^4"},
        {"^#:^#^#", "^1.^2^3"},
        {cp("Х/ф ^~"), cp("Фильм ^1")},
        {cp("Т/с"), cp("Сериал")},
        {cp("(12+)"), ""},
        {cp(" /Россия/"), cp(" (Россия)")},
        {cp("Реклама"), "Del"},
        {cp("Новости"), cp("НОВОСТИ")},
        {"  ", " "},
        {cp("г."), cp("года")},
    };
    for (size_t i = rules.size(); i < 50; ++i)
        rules.push_back({cp("слово") + std::to_string(i), cp("замена") + std::to_string(i)});
    return rules;
}

}  // namespace mirvaly::bench
