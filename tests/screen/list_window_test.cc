// The framed list window: frame pieces, centred title, separator, and the list area it leaves.
#include "screen/list_window.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "screen/glyphs.h"
#include "screen/screen_dump.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

// Raw character codes of row `row`, columns `from` to `to`.
std::string Codes(int row, int from, int to) {
  std::string codes;
  for (int x = from; x <= to; ++x) codes += static_cast<char>(TheConsole().State().At(x, row).Ch);
  return codes;
}

class ListWindowTest : public testing_support::ProgramStateTest {
 protected:
  void SetUp() override {
    ProgramStateTest::SetUp();
    ListWindow.FrameColor = 14;
    ListWindow.TitleColor = 15;
    ListWindow.BackColor = 1;
    ListWindow.Height = 13;
    // Something everywhere, so untouched cells can be told from cleared ones.
    TheConsole().SetTextColor(2);
    for (int i = 0; i < platform::ScreenColumns * platform::ScreenRows - 1; ++i)
      TheConsole().WriteChar('.');
  }
  screen::ListWindowState ListWindow;
};

TEST_F(ListWindowTest, DrawsTheFrameAndLeavesTheListAreaCleared) {
  screen::InitListWindow(ListWindow, 3, 4, "Title", 20);
  ListWindow.Height = 6;
  screen::DrawListFrame(testing_support::TheConsole(), ListWindow);
  // Frame columns 3-27, rows 4-10; row 11 is the spare row.
  const std::string inner(23, ' ');
  EXPECT_EQ(Codes(4, 3, 27), std::string("\xCF").append(23, '\xD0').append("\xD1"));
  EXPECT_EQ(Codes(5, 3, 27),
            std::string("\xD5").append(8, ' ').append("Title").append(10, ' ').append("\xD6"));
  EXPECT_EQ(Codes(6, 3, 27), "\xD7" + std::string(23, '\xC4') + "\xD8");
  for (int row = 7; row <= 9; ++row) EXPECT_EQ(Codes(row, 3, 27), "\xD5" + inner + "\xD6") << row;
  EXPECT_EQ(Codes(10, 3, 27), "\xD2" + std::string(23, '\xD3') + "\xD4");
  // Nothing outside the frame is touched: no scroll, the spare row keeps its dots.
  EXPECT_EQ(Codes(3, 1, 80), std::string(80, '.'));
  EXPECT_EQ(Codes(11, 1, 80), std::string(80, '.'));
  EXPECT_EQ(Codes(7, 1, 2) + Codes(7, 28, 80), std::string(55, '.'));

  const auto& console = TheConsole().State();
  for (int row = 4; row <= 10; ++row)
    for (int x = 3; x <= 27; ++x) {
      const bool title = row == 5 && x >= 4 && x <= 25;
      EXPECT_EQ(console.At(x, row).Fg, title ? 15 : 14) << x << "," << row;
      EXPECT_EQ(console.At(x, row).Bg, 1) << x << "," << row;
    }
  // The list area: columns 4-25, rows 7-9, cursor at its top-left cell.
  EXPECT_EQ(console.Left, 4);
  EXPECT_EQ(console.Right, 25);
  EXPECT_EQ(console.Top, 7);
  EXPECT_EQ(console.Bottom, 9);
  EXPECT_EQ(console.X, 4);
  EXPECT_EQ(console.Y, 7);
  EXPECT_EQ(console.Fg, 14);
  EXPECT_EQ(console.Bg, 1);
}

TEST_F(ListWindowTest, TitleIsCutThenCentredWithTheOddSpaceOnTheRight) {
  struct Case {
    const char* name;
    int width;
    std::string title, want;  // want: the Width + 2 cells of the title area
  };
  const Case cases[] = {
      {"five of ten", 10, "abcde", "   abcde    "},
      {"exactly Width", 10, "0123456789", " 0123456789 "},
      {"longer than Width", 10, "0123456789ABC", " 0123456789 "},
      {"empty", 10, "", std::string(12, ' ')},
      {"odd", 11, "ab", "     ab      "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen::InitListWindow(ListWindow, 2, 2, c.title, c.width);
    screen::DrawListFrame(testing_support::TheConsole(), ListWindow);
    EXPECT_EQ(Codes(3, 3, 4 + c.width), c.want);
    // A second drawing centres nothing more and gives the same screen.
    const std::string first = testing_support::DumpScreen(testing_support::TheConsole().State());
    screen::DrawListFrame(testing_support::TheConsole(), ListWindow);
    EXPECT_EQ(testing_support::DumpScreen(testing_support::TheConsole().State()), first);
  }
}

TEST_F(ListWindowTest, HeightFourLeavesAOneRowListArea) {
  // The largest frame that fits: all 80 columns, the spare row on row 25.
  screen::InitListWindow(ListWindow, 1, 20, "T", 75);
  ListWindow.Height = 4;
  screen::DrawListFrame(testing_support::TheConsole(), ListWindow);
  EXPECT_EQ(Codes(23, 1, 80), "\xD5" + std::string(78, ' ') + "\xD6");
  EXPECT_EQ(Codes(24, 1, 80), "\xD2" + std::string(78, '\xD3') + "\xD4");
  EXPECT_EQ(Codes(19, 1, 80), std::string(80, '.'));
  EXPECT_EQ(Codes(25, 1, 79), std::string(79, '.'));
  const auto& console = TheConsole().State();
  EXPECT_EQ(console.Top, 23);
  EXPECT_EQ(console.Bottom, 23);
}

}  // namespace
