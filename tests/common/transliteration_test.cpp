/*
 * Checks two conversions. utf8ToCp1251Transliterated keeps every character Windows-1251 has and
 * spells letters it lacks with plainer ones, counting them as transliterated. It writes '?' for
 * anything without a substitute, counting that as replaced. romanized1251 turns Windows-1251 text
 * into lower-case Latin, where marks it does not spell become blanks.
 */
#include "common/transliteration.h"

#include <gtest/gtest.h>

#include "common/codec.h"

namespace mirvaly {
namespace {

TEST(Transliteration, UnicodeIntoWindows1251) {
    struct Case {
        const char* utf8;
        const char* expected;  // UTF-8 of the Windows-1251 result
        size_t transliterated, replaced;
    };
    // Counts go by source character: Straße counts its ß once, though it becomes two letters, and
    // 東京 counts two replacements.
    const Case cases[] = {
        {"Новости «Вести» — 20:00 №1 € …", "Новости «Вести» — 20:00 №1 € …", 0, 0},
        {"Ёлки, Україна, Ђорђе", "Ёлки, Україна, Ђорђе", 0, 0},
        {"Café Müller", "Cafe Muller", 2, 0},
        {"Straße, Æsir, Øresund, Łódź", "Strasse, AEsir, Oresund, Lodz", 6, 0},
        {"ﬁlm №², ｆｕｌｌ", "film №2, full", 6, 0},
        {"non\u2011breaking \u2212 minus", "non-breaking - minus", 2, 0},
        {"е\u0308 ё", "ё ё", 0, 0},  // decomposed, composed again
        {"и\u0302", "и", 1, 0},      // an accent with no composed letter
        {"Ωμέγα 東京 🙂", "????? ?? ?", 0, 8},
        {"bad \xff byte", "bad ? byte", 0, 1},
        {"", "", 0, 0},
    };
    for (const Case& c : cases) {
        const Cp1251Text out = utf8ToCp1251Transliterated(c.utf8);
        EXPECT_EQ(out.text, cp(c.expected)) << c.utf8;
        EXPECT_EQ(out.transliterated, c.transliterated) << c.utf8;
        EXPECT_EQ(out.replaced, c.replaced) << c.utf8;
    }
}

TEST(Transliteration, Windows1251IntoAsciiIdentifiers) {
    EXPECT_EQ(romanized1251(cp("Съешь же ещё этих мягких французских булок")),
              "sesh zhe eshche etikh myagkikh frantsuzskikh bulok");
    EXPECT_EQ(romanized1251(cp("ЩУКА ЖЖЁТ, ХЫЦ-ЧЮЯЙ")), "shchuka zhzhet, khyts-chyuyay");
    // «, » and № each become one blank.
    EXPECT_EQ(romanized1251(cp("«ТВ-3» №5 CNN")), " tv-3   5 cnn");
    EXPECT_EQ(romanized1251(cp("Ґанок Їжак Єва Ўзбек Џеп")), "ganok yizhak yeva uzbek dzep");
}

}  // namespace
}  // namespace mirvaly
