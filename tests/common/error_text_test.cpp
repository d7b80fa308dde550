/*
 * Checks how error text reaches the person. systemTextToCp1251 converts only well-formed UTF-8 and
 * returns any other bytes as given. errorText leaves a UserVisibleError's text alone but converts
 * the message of other exceptions. runGuarded runs the work, shows any failure through the prompts
 * as an error, and returns whether the work finished.
 */
#include "common/error_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/codec.h"
#include "common/user_visible_error.h"
#include "tests/support/scripted_prompts.h"

namespace mirvaly {
namespace {

TEST(SystemTextToCp1251, ConvertsUtf8AndKeepsWhatIsNot) {
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    // Text that is not valid UTF-8, such as a cut or overlong sequence, comes back byte for byte,
    // with nothing replaced.
    const Case cases[] = {
        {"ascii", "lock time-out", "lock time-out"},
        {"utf-8 path", "/tmp/Папка/OSL.gdb", cp("/tmp/Папка/OSL.gdb")},
        {"windows-1251 already", cp("Ошибка"), cp("Ошибка")},
        {"cut utf-8 sequence", std::string("ab\xD0", 3), std::string("ab\xD0", 3)},
        {"overlong form", std::string("\xC0\xAF", 2), std::string("\xC0\xAF", 2)},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(systemTextToCp1251(c.in), c.out);
    }
}

// Text already converted by its raiser goes through unchanged, even when its
// bytes happen to form UTF-8; other exceptions speak the system's encoding.
TEST(ErrorText, ConvertsOnlyWhatItsRaiserDidNot) {
    const std::string looksLikeUtf8("\xD0\x9F", 2);  // "Рџ" in Windows-1251
    EXPECT_EQ(errorText(UserVisibleError(looksLikeUtf8)), looksLikeUtf8);
    EXPECT_EQ(errorText(std::runtime_error("Нет файла")), cp("Нет файла"));
}

TEST(RunGuarded, ShowsTheErrorAndSaysWhetherTheWorkRan) {
    test::ScriptedPrompts prompts;
    EXPECT_TRUE(runGuarded(prompts, [] {}));
    // Work that finishes shows nothing.
    EXPECT_TRUE(prompts.recorded.empty());
    EXPECT_FALSE(runGuarded(prompts, [] { throw UserVisibleError(cp("Отказ")); }));
    // A thrown value that is no exception still counts as a failure and is shown, with the fixed
    // text checked below.
    EXPECT_FALSE(runGuarded(prompts, [] { throw 7; }));
    ASSERT_EQ(prompts.recorded.size(), 2u);
    EXPECT_EQ(prompts.recorded[0].kind, test::RecordedPrompt::Kind::Error);
    EXPECT_EQ(prompts.recorded[0].text, cp("Отказ"));
    EXPECT_EQ(prompts.recorded[1].text, "Unknown error");
}

}  // namespace
}  // namespace mirvaly
