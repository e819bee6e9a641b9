// The framed, titled window in which the structure list is shown, above the hint bar.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console/console.h"

namespace screen {

struct ListWindowState {
  std::int16_t FrameColor = 0;   // frame, separator and the cells between the frame's edges
  std::int16_t TitleColor = 0;   // the title area
  std::int16_t BackColor = 0;    // the whole window
  std::int16_t SelectColor = 0;  // the current list line
  std::int16_t ItemColor = 0;    // the other list lines
  std::int16_t Height = 0;       // the frame is Height + 1 rows tall, the list area Height - 3
  std::string Title;
  std::int16_t X = 0;      // screen column of the frame's left edge
  std::int16_t Y = 0;      // screen row of the frame's top edge
  std::int16_t Width = 0;  // of the title text and of each line's text; the frame is Width + 5
};

// Records place, width and the title cut to Width. Draws nothing.
void InitListWindow(ListWindowState& window, std::int16_t x, std::int16_t y, std::string title,
                    std::int16_t width);

// Draws frame, centred title and separator, and leaves the list area as the current, cleared
// text window in FrameColor on BackColor.
void DrawListFrame(platform::Console& console, ListWindowState& window);

}  // namespace screen
