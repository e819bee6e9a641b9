// The interactive part of the selection screen: draws the list window, shows the lines a page at
// a time and reads keys until Enter or Esc. Space flips the current structure's rebuild flag in
// the structure table; Up, Down, PgUp and PgDn move the current line, and the page follows it.
#pragma once

#include <cstdint>

#include "platform/console/console.h"

namespace screen {

struct ListState;

// The table position of the current line after Enter; 0 after Esc, and 0 whenever the list is
// empty. Flags flipped with Space stay flipped whichever key ends the loop.
std::int64_t ChooseLine(platform::Console& console, ListState& list);

}  // namespace screen
