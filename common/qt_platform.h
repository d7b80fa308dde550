#pragma once

// What flows ask of the platform that Qt answers without a window: pumping
// the event loop while they wait, and the user's locale.

#include <string>

#include "common/date.h"

namespace mirvaly {

// Dispatches every pending event of the thread's loop and returns.
void pumpQtEvents();

// The short date format of the user's locale ("07.12.2026" for Russian).
std::string localeShortDate(const Date& date);

}  // namespace mirvaly
