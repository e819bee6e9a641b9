// The selection screen: one line per row, the user sets the rebuild marks and their order.
#pragma once

#include "platform/console/console.h"

namespace screen {

struct ListState;

// Shows a line for every row of the list and runs the key loop. True when the user accepted with
// Enter on a non-empty list (the rebuild order is then final); false after Esc, or on an empty
// list, when the run leaves without changes.
bool ShowSelectionScreen(platform::Console& console, ListState& list);

}  // namespace screen
