/*
 * Sets the list window's colours and place, draws the hint bar, then hands control to the key loop
 * and reports whether a row was accepted.
 */
#include "screen/selection_screen.h"

#include <string>

#include "platform/console/colors.h"
#include "screen/glyphs.h"
#include "screen/hint_bar.h"
#include "screen/key_loop.h"
#include "screen/list_lines.h"
#include "screen/list_window.h"

namespace screen {

bool ShowSelectionScreen(platform::Console& console, ListState& list) {
  namespace role = platform::role;
  ListWindowState& window = list.Window;
  window.FrameColor = role::Frame;
  window.TitleColor = role::Title;
  window.BackColor = role::ListBackground;
  window.SelectColor = role::SelectedLine;
  window.ItemColor = role::OtherLine;
  // Height is not set here: it must be in list.Window before the call, since frame and paging are
  // computed from it.
  InitListWindow(window, 9, 10, "Owner   Cell [ X, Y]  Structure Name                Rebuild", 59);
  HideCursor(console);
  // The hint bar leaves row 25 as the text window; the key loop then sets the list area.
  DrawHintBar(console,
              "~Space~ Change   ~#24~ ~#25~ ~PgUp~ ~PgDn~ Move    ~Enter~ Accept    ~Esc~ Exit",
              role::HintText, role::HintBackground, role::HintKey);
  const std::int64_t chosen = ChooseLine(console, list);
  ShowCursor(console);
  // Enter on an empty list also gives false.
  return chosen != 0;
}

}  // namespace screen
