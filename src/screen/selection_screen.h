// The selection screen: one line per structure, the user flips the rebuild marks.
#pragma once

namespace screen {

// Returns when the user accepts with Enter on a non-empty list; otherwise leaves the run
// without changes.
void ShowSelectionScreen();

}  // namespace screen
