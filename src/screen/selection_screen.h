// The selection screen: one line per structure, the user flips the rebuild marks.
#pragma once

#include "platform/console/console.h"

namespace screen {

// Shows the list and runs the key loop. True when the user accepted with Enter on a non-empty
// list (the Rebuild flags are then final); false after Esc, or on an empty list, when the run
// leaves without changes.
bool ShowSelectionScreen(platform::Console& console);

}  // namespace screen
