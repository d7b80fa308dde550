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

}  // namespace
}  // namespace mirvaly
