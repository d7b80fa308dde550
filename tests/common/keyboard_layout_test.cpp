/*
 * Checks RussianLayoutScope against a recording fake keyboard. Construction reads the active
 * layout name and activates 00000419, and savedName reports the name that was read. Destruction
 * activates the saved name again, but only when it is not empty. Each case compares the fake's
 * call log and its active layout inside and after the scope, including when the work throws and
 * when the fake refuses to switch.
 */
#include "common/keyboard_layout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/platform_fakes.h"

namespace mirvaly {
namespace {

using Calls = std::vector<std::string>;

// Russian input while the work runs, the layout that was active afterwards,
// however the work ends and whatever the platform allows.
TEST(RussianLayoutScope, RussianWhileItLastsThePreviousLayoutAfterwards) {
    struct Case {
        const char* what;
        std::string active;
        bool refuse;
        bool throws;
        Calls calls;
        std::string activeInside;
        std::string activeAfter;
    };
    const Case cases[] = {
        {"English before", "00000409", false, false,
         Calls{"read", "activate 00000419", "activate 00000409"}, "00000419", "00000409"},
        {"the work fails", "00000409", false, true,
         Calls{"read", "activate 00000419", "activate 00000409"}, "00000419", "00000409"},
        {"Russian before", "00000419", false, false,
         Calls{"read", "activate 00000419", "activate 00000419"}, "00000419", "00000419"},
        {"layouts cannot be loaded", "00000409", true, false,
         Calls{"read", "activate 00000419", "activate 00000409"}, "00000409", "00000409"},
        {"no name to restore", "", false, false, Calls{"read", "activate 00000419"}, "00000419",
         "00000419"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingKeyboardLayout keyboard;
        keyboard.active = c.active;
        // With refuse set, the fake records the activation but keeps its layout, so the scope must
        // restore even though it never switched.
        keyboard.refuse = c.refuse;
        std::string inside;
        try {
            // The scope lives only inside the try block, so its destructor has run before the
            // checks below, however the block ended.
            RussianLayoutScope russian(keyboard);
            EXPECT_EQ(russian.savedName(), c.active);
            inside = keyboard.active;
            if (c.throws)
                throw std::runtime_error("printer failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(inside, c.activeInside);
        EXPECT_EQ(keyboard.calls, c.calls);
        EXPECT_EQ(keyboard.active, c.activeAfter);
    }
}

}  // namespace
}  // namespace mirvaly
