#pragma once

// What flows ask of the platform that Qt answers without a window: pumping
// the event loop while they wait, and the user's locale.

#include <string>

#include "common/date.h"

namespace mirvaly {

// Dispatches every pending event of the thread's loop and returns.
void pumpQtEvents();

// Makes Russian the locale of everything that follows the user's locale in
// this program, whatever the environment says; called once at start.
void useProgramLocale();

// The short date format of the program's locale: "07.12.2026" once
// useProgramLocale() has run.
std::string localeShortDate(const Date& date);

}  // namespace mirvaly
