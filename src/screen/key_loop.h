// The interactive part of the selection screen: draws the list window, shows the rows a page at
// a time and reads keys until Enter or Esc. Space switches the current row between YES and NO;
// "-" and "+" give a YES row one place earlier or later in the rebuild order; Up, Down, PgUp,
// PgDn, Home and End move the current row, and the page follows it.
#pragma once

#include <cstdint>

#include "platform/console/console.h"

namespace screen {

struct ListState;

// Keys of the rebuild order, as the console delivers them.
inline constexpr int KeyEarlier = '-';
inline constexpr int KeyLater = '+';

// The current row's number (from 1) after Enter; 0 after Esc, and 0 whenever the list is empty.
// Changes to the rebuild order stay whichever key ends the loop.
std::int64_t ChooseLine(platform::Console& console, ListState& list);

}  // namespace screen
