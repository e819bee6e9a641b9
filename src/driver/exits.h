// The fixed texts that frame a run and the two ways out of the selection screen.
#pragma once

#include "platform/console/console.h"

namespace driver {

// Home page location shown in the farewell text and the banner of rewritten files.
extern const char* const HomePage;

void ShowBanner(platform::Console& console);
void ShowUsage(platform::Console& console);
void ShowFarewell(platform::Console& console);

// From the selection screen back to plain output: whole-screen window, start-up mode (standard
// font and cursor), then the logo glyphs again for the farewell text.
void RestoreScreen(platform::Console& console);

// Puts the scenario back under its own name, says so, shows the farewell text and ends the run
// with exit code 1.
[[noreturn]] void LeaveUnchanged(platform::Console& console);

// The same end before the scenario has been moved: nothing to put back.
[[noreturn]] void LeaveUntouched(platform::Console& console);

}  // namespace driver
