// The fixed texts that frame a run and the two ways out of the selection screen.
#pragma once

#include "platform/console/console.h"

namespace driver {

struct Run;

// Home page location shown in the farewell text and the banner of rewritten files.
extern const char HomePage[];

void ShowBanner(platform::Console& console);
void ShowUsage(platform::Console& console);
void ShowFarewell(platform::Console& console);

// From the selection screen back to plain output: whole-screen window, start-up mode (standard
// font and cursor), then the logo glyphs again for the farewell text.
void RestoreScreen(platform::Console& console);

// Puts the scenario back under its own name, says so, shows the farewell text and gives the
// run's exit code, 1.
[[nodiscard]] int LeaveUnchanged(Run& run);

// The same end before the scenario has been moved: nothing to put back.
[[nodiscard]] int LeaveUntouched(platform::Console& console);

}  // namespace driver
