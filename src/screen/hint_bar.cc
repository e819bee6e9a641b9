#include "screen/hint_bar.h"

#include <algorithm>

#include "platform/console/console.h"

namespace screen {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Column 80 would make the console wrap inside the one-row window, which scrolls the bar away;
// whatever a text holds beyond column 79 is left out.
void Put(platform::Console& console, std::uint8_t code) {
  if (console.CursorColumn() < platform::ScreenColumns) console.WriteChar(code);
}

}  // namespace

void DrawHintBar(platform::Console& console, std::string_view text, std::int16_t normalColor,
                 std::int16_t barBackground, std::int16_t highlightColor) {
  if (text.empty()) return;
  console.SetTextWindow(1, platform::ScreenRows, platform::ScreenColumns, platform::ScreenRows);
  console.SetTextColor(normalColor);
  console.SetBackground(barBackground);
  bool highlight = false;
  console.ClearWindow();

  // The digits after a "#" count as visible although they show as one character.
  const auto signs =
      std::count(text.begin(), text.end(), '~') + std::count(text.begin(), text.end(), '#');
  const int visible = static_cast<int>(text.size() - signs);
  for (int i = 40 - visible / 2; i > 0; --i) Put(console, ' ');

  // Each step takes at most one "~", then either one "#" code or one plain character, so a "~"
  // right after a "~" is written as a character.
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '~') {
      highlight = !highlight;
      console.SetTextColor(highlight ? highlightColor : normalColor);
      if (++at == text.size()) break;
    }
    if (text[at] == '#') {
      ++at;
      int value = 0;
      std::size_t digits = 0;
      while (digits < 3 && at + digits < text.size() && IsDigit(text[at + digits]))
        value = value * 10 + (text[at + digits++] - '0');
      Put(console, static_cast<std::uint8_t>(value % 256));
      at += digits;
    } else {
      Put(console, static_cast<std::uint8_t>(text[at++]));
    }
  }
}

}  // namespace screen
