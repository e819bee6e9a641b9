// The colours of the screen, named once: the PC text-mode colour numbers, and the roles they
// play. The screen draws with the roles; the terminal back end shows the highlight role in
// reverse video where there are no colours, so the two cannot drift apart.
#pragma once

#include <cstdint>

namespace platform {

// PC text-mode colours: text colours 0 to 15, background colours 0 to 7.
namespace pc {
inline constexpr std::uint8_t Black = 0;
inline constexpr std::uint8_t Blue = 1;
inline constexpr std::uint8_t LightGrey = 7;
inline constexpr std::uint8_t Yellow = 14;
inline constexpr std::uint8_t White = 15;
}  // namespace pc

namespace role {
// Plain output: the start-up colours, and those of the screen restore.
inline constexpr std::uint8_t PlainText = pc::LightGrey;
inline constexpr std::uint8_t PlainBackground = pc::Black;
// What marks the current list line and the key names of the hint bar.
inline constexpr std::uint8_t Highlight = pc::Yellow;
// The framed list window.
inline constexpr std::uint8_t Frame = pc::Yellow;
inline constexpr std::uint8_t Title = pc::White;
inline constexpr std::uint8_t ListBackground = pc::Blue;
inline constexpr std::uint8_t SelectedLine = Highlight;
inline constexpr std::uint8_t OtherLine = pc::White;
// The hint bar on the bottom line.
inline constexpr std::uint8_t HintText = pc::White;
inline constexpr std::uint8_t HintBackground = pc::Blue;
inline constexpr std::uint8_t HintKey = Highlight;
}  // namespace role

}  // namespace platform
