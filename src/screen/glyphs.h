// The characters that the selection screen redefines in the character generator: the thin
// frame pieces, the bold YES/NO letters and the two-cell logo, and the cursor shapes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console/console.h"

namespace screen {

enum : std::uint8_t {
  MarkY = 130,
  MarkE = 131,
  MarkS = 132,
  MarkN = 133,
  MarkO = 134,
  FrameTopLeft = 207,
  FrameTop = 208,
  FrameTopRight = 209,
  FrameBottomLeft = 210,
  FrameBottom = 211,
  FrameBottomRight = 212,
  FrameLeft = 213,
  FrameRight = 214,
  FrameLeftTee = 215,
  FrameRightTee = 216,
  LogoLeft = 217,
  LogoRight = 218,
};

// Both exactly three characters wide, so one overwrites the other without a trace.
inline constexpr std::string_view YesMark = "\x82\x83\x84";
inline constexpr std::string_view NoMark = "\x85\x86 ";

void LoadFrameGlyphs(platform::Console& console);
void LoadLogoGlyphs(platform::Console& console);
void LoadMarkGlyphs(platform::Console& console);

// A fixed shape, not the one in force before HideCursor.
void HideCursor(platform::Console& console);
void ShowCursor(platform::Console& console);

}  // namespace screen
