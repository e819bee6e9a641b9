// WriteText stores runs of shown characters in one go; the screen, the cursor and the log must
// end exactly as after writing the same characters one by one.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/console.h"
#include "platform/console/transcript.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

struct Window {
  int Left, Top, Right, Bottom;
  int Column, Row;  // where the cursor starts
};

struct Outcome {
  platform::ConsoleState State;
  std::string Log;
};

Outcome Write(const Window& w, const std::string& text, bool oneByOne) {
  TheConsole().Start();
  TheConsole().WriteLine("before");
  TheConsole().SetTextWindow(w.Left, w.Top, w.Right, w.Bottom);
  TheConsole().PlaceCursor(w.Column, w.Row);
  TheConsole().SetTextColor(14);
  TheConsole().SetBackground(1);
  if (oneByOne) {
    for (char c : text) TheConsole().WriteChar(static_cast<std::uint8_t>(c));
  } else {
    TheConsole().WriteText(text);
  }
  TheConsole().SetTextWindow(1, 1, 80, 25);  // the whole screen again, so the log takes the row
  TheConsole().FinishTranscript(false);
  return {TheConsole().State(), TheConsole().TranscriptSinceClear()};
}

TEST(ConsoleWriteText, EndsAsCharacterByCharacterOutput) {
  const Window windows[] = {
      {1, 1, 80, 25, 1, 2},    // the whole screen
      {1, 1, 80, 25, 75, 25},  // near the bottom right corner: wraps, then scrolls
      {3, 2, 6, 3, 1, 1},      // narrow: every run reaches the edge
      {10, 5, 10, 6, 1, 2},    // one column
      {20, 10, 70, 20, 50, 11},
  };
  const std::string texts[] = {
      "",
      "Found 2198018 structure(s) already in the base section",
      std::string(200, 'x'),
      "abc\rdef\nghi\x08jk\x07lm\r\nno",
      "\r\n\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\ntail",
      std::string("nul\0and high \x82\x83\x84 bytes", 23),
  };
  for (const Window& w : windows) {
    for (const std::string& text : texts) {
      SCOPED_TRACE("window " + std::to_string(w.Left) + "," + std::to_string(w.Top) + " text \"" +
                   text.substr(0, 20) + "\"");
      Outcome want = Write(w, text, true);
      Outcome got = Write(w, text, false);
      EXPECT_TRUE(got.State.Cells == want.State.Cells);
      EXPECT_EQ(got.State.X, want.State.X);
      EXPECT_EQ(got.State.Y, want.State.Y);
      EXPECT_EQ(got.State.Bells, want.State.Bells);
      EXPECT_EQ(got.Log, want.Log);
    }
  }
}

// The base pass rewrites its row in place at every count; the log keeps the row once.
TEST(ConsoleWriteText, RowRewrittenInPlaceIsLoggedOnce) {
  TheConsole().Start();
  TheConsole().WriteLine("Player is GoodGuy");
  for (int count = 1; count <= 1000; ++count) {
    TheConsole().PlaceCursor(1, TheConsole().CursorRow());
    TheConsole().WriteText("Found " + std::to_string(count) + " structure(s)");
  }
  TheConsole().WriteLine();
  EXPECT_EQ(TheConsole().TranscriptSinceClear(), "Player is GoodGuy\nFound 1000 structure(s)\n");
}

}  // namespace
