// The selection screen: one line per structure, the user flips the rebuild marks.
#pragma once

#include "platform/console/console.h"

namespace screen {

struct ListState;

// Shows a line for every entry of list.Table and runs the key loop. True when the user accepted
// with Enter on a non-empty list (the Rebuild flags are then final); false after Esc, or on an
// empty list, when the run leaves without changes. The lines are released either way.
bool ShowSelectionScreen(platform::Console& console, ListState& list);

}  // namespace screen
