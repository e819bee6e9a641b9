#include "screen/list_window.h"

#include <algorithm>
#include <utility>

#include "platform/console/console.h"
#include "screen/glyphs.h"

namespace screen {

namespace {

void WriteRepeated(platform::Console& console, std::uint8_t code, int count) {
  for (int i = 0; i < count; ++i) console.WriteChar(code);
}

}  // namespace

void InitListWindow(ListWindowState& window, std::int16_t x, std::int16_t y, std::string title,
                    std::int16_t width) {
  const auto keep = static_cast<std::size_t>(std::max<int>(width, 0));
  if (title.size() > keep) title.resize(keep);
  window.Title = std::move(title);
  window.X = x;
  window.Y = y;
  window.Width = width;
}

// Every row is exactly as wide as the drawing window and is written without line breaks: the
// console's own wrap takes the cursor to the next row. The drawing window has one spare row below
// the frame, so the wrap after the bottom-right corner does not scroll the frame away.
void DrawListFrame(platform::Console& console, ListWindowState& window) {
  const int x = window.X;
  const int y = window.Y;
  const int width = window.Width;
  const int height = window.Height;

  console.SetBackground(window.BackColor);
  console.SetTextWindow(x, y, x + width + 4, y + height);
  console.ClearWindow();
  console.SetTextWindow(x, y, x + width + 4, y + height + 1);
  console.SetTextColor(window.FrameColor);

  console.WriteChar(FrameTopLeft);
  WriteRepeated(console, FrameTop, width + 3);
  console.WriteChar(FrameTopRight);

  // The centred title is longer than Width, so centring it again adds nothing.
  std::string& title = window.Title;
  const int lead = std::max((width - static_cast<int>(title.size())) / 2 + 1, 0);
  title.insert(0, static_cast<std::size_t>(lead), ' ');
  if (title.size() < static_cast<std::size_t>(width + 2)) title.resize(width + 2, ' ');

  console.WriteChar(FrameLeft);
  console.SetTextColor(window.TitleColor);
  console.WriteText(title);
  console.SetTextColor(window.FrameColor);
  console.WriteChar(' ');
  console.WriteChar(FrameRight);

  console.WriteChar(FrameLeftTee);
  WriteRepeated(console, 196, width + 3);
  console.WriteChar(FrameRightTee);

  for (int row = 0; row < height - 3; ++row) {
    console.WriteChar(FrameLeft);
    WriteRepeated(console, ' ', width + 3);
    console.WriteChar(FrameRight);
  }

  console.WriteChar(FrameBottomLeft);
  WriteRepeated(console, FrameBottom, width + 3);
  console.WriteChar(FrameBottomRight);

  console.SetBackground(window.BackColor);
  console.SetTextWindow(x + 1, y + 3, x + width + 2, y + height - 1);
  console.ClearWindow();
}

}  // namespace screen
