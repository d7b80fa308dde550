#include "common/codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mirvaly {
namespace {

// Text typed by a person reaches the programme text only when every
// character of it has a Windows-1251 byte; no substitute is put in.
TEST(Codec, Utf8ToCp1251ExactRefusesWhatItCannotKeep) {
    struct Case {
        const char* name;
        std::string utf8;
        std::optional<std::string> cp1251;
    };
    const Case cases[] = {
        {"empty", "", std::string()},
        {"ASCII with controls and a zero byte", std::string("a\tb\r\n\0c", 7),
         std::string("a\tb\r\n\0c", 7)},
        {"Russian letters, yo, numero, euro, no-break space", "Щёлк № € \xC2\xA0",
         std::string("\xD9\xB8\xEB\xEA \xB9 \x88 \xA0")},
        {"a character the code page lacks", "Кино 中", std::nullopt},
        {"a typographic ellipsis the code page has", "…", std::string("\x85")},
        {"Windows-1251 bytes, not UTF-8", "\xD9\xB8", std::nullopt},
        {"a stray continuation byte", "a\x80", std::nullopt},
        {"an overlong slash", "\xC0\xAF", std::nullopt},
        {"a surrogate", "\xED\xA0\x80", std::nullopt},
        {"cut short", "\xD0", std::nullopt},
        {"the replacement character itself", "\xEF\xBF\xBD", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8ToCp1251Exact(c.utf8), c.cp1251) << c.name;
}

// A character the target lacks becomes one '?', whatever its size in UTF-8
// and whatever control byte the system's converter would put in its place;
// ASCII, control bytes included, passes unchanged.
TEST(Codec, WhatTheTargetLacksBecomesOneQuestionMark) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case toCp1251[] = {
        {"a character of three bytes", "Кино 中 ТВ", "\xCA\xE8\xED\xEE ? \xD2\xC2"},
        {"one of four bytes",
         "a\xF0\x9F\x98\x80"
         "b",
         "a?b"},
        {"a broken sequence",
         "a\xD0"
         "b",
         "a?b"},
        {"controls", std::string("\x1A\x1C\x7F\0", 4), std::string("\x1A\x1C\x7F\0", 4)},
    };
    for (const Case& c : toCp1251)
        EXPECT_EQ(utf8ToCp1251(c.in), c.out) << c.name;
    const Case toCp866[] = {
        {"Russian letters and yo", "\xC0\xE0\xDF\xFF\xA8\xB8", "\x80\xA0\x9F\xEF\xF0\xF1"},
        {"euro, soft hyphen, the byte 1251 leaves undefined", "a\x88\xAD\x98z", "a???z"},
        {"controls", std::string("\x1A\x1C\x7F\0", 4), std::string("\x1A\x1C\x7F\0", 4)},
    };
    for (const Case& c : toCp866)
        EXPECT_EQ(cp1251ToCp866(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace mirvaly
