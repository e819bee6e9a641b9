// The key hints on the bottom screen line. Markup: "~" switches between the normal and the
// highlight text colour; "#" and up to three decimal digits writes the character with that code
// (modulo 256; code 0 without digits).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console/console.h"

namespace screen {

// Clears row 25 in barBackground and writes the text centred on it. Leaves row 25 as the current
// text window, with the colour the last "~" left. An empty text changes nothing at all.
void DrawHintBar(platform::Console& console, std::string_view text, std::int16_t normalColor,
                 std::int16_t barBackground, std::int16_t highlightColor);

}  // namespace screen
