#pragma once

// Turning a caught exception into the text of the standard error box, and the
// guard every window handler runs its work in.

#include <exception>
#include <string>

#include "common/user_prompts.h"

namespace mirvaly {

// The exception's text as Windows-1251: a UserVisibleError's as it is (its
// raiser converted it), any other's as text of the system (see
// systemTextToCp1251).
std::string errorText(const std::exception& error);

// Runs `work`; an exception that escapes it ends the work there and is shown
// in the standard error box. Returns false when that happened.
template <typename Work>
bool runGuarded(UserPrompts& prompts, Work&& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        prompts.showError(errorText(e));
    } catch (...) {
        prompts.showError("Unknown error");
    }
    return false;
}

}  // namespace mirvaly
