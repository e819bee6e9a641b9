#include "platform/console/console.h"

#include <string>

#include "platform/console/transcript.h"
#include "test_support.h"

namespace {

using testing_support::RowText;

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::StartConsole(); }
};

TEST_F(ConsoleTest, WindowsThatDoNotFitAreIgnored) {
  struct Case {
    const char* Name;
    int Left, Top, Right, Bottom;
  };
  const Case cases[] = {
      {"past the right edge", 1, 1, 81, 25}, {"past the bottom", 1, 1, 80, 26},
      {"column 0", 0, 1, 80, 25},            {"corners swapped", 10, 5, 5, 10},
      {"rows swapped", 1, 10, 80, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    platform::StartConsole();
    platform::SetTextWindow(3, 4, 20, 10);
    platform::PlaceCursor(2, 2);
    platform::SetTextWindow(c.Left, c.Top, c.Right, c.Bottom);
    EXPECT_EQ(platform::Console().Left, 3);
    EXPECT_EQ(platform::Console().Bottom, 10);
    EXPECT_EQ(platform::CursorColumn(), 2) << "the cursor stays where it was";
  }
}

TEST_F(ConsoleTest, OutputWrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
  platform::WriteText("outside");
  platform::SetTextWindow(3, 2, 6, 3);
  EXPECT_EQ(platform::Console().X, 3);
  EXPECT_EQ(platform::Console().Y, 2);
  platform::SetBackground(1);
  platform::WriteText("ABCDEFGHIJ");
  EXPECT_EQ(RowText(1), "outside");
  EXPECT_EQ(RowText(2), "  EFGH");
  EXPECT_EQ(RowText(3), "  IJ");
  EXPECT_EQ(platform::Console().At(5, 3).Bg, 1) << "the blanked row takes the current background";
  EXPECT_EQ(platform::CursorColumn(), 3);
  EXPECT_EQ(platform::CursorRow(), 2);
}

TEST_F(ConsoleTest, ControlCodesActInsteadOfShowing) {
  platform::WriteText("abc\x08X");  // backspace
  EXPECT_EQ(RowText(1), "abX");
  platform::WriteText("\nY");  // line feed keeps the column
  EXPECT_EQ(RowText(2), "   Y");
  platform::WriteText("\rZ\x07");  // carriage return, bell
  EXPECT_EQ(RowText(2), "Z  Y");
  EXPECT_EQ(platform::Console().Bells, 1u);
  platform::PlaceCursor(1, 3);
  platform::WriteText("\x08\x08" "a");
  EXPECT_EQ(RowText(3), "a") << "backspace stops at the window's left edge";
  platform::WriteChar(0);
  EXPECT_EQ(platform::Console().At(2, 3).Ch, 0) << "code 0 shows its glyph";
  EXPECT_EQ(platform::CursorColumn(), 3);
}

TEST_F(ConsoleTest, ColoursApplyToWritingAndClearing) {
  platform::SetTextColor(14);
  platform::SetBackground(1);
  platform::WriteChar('A');
  EXPECT_EQ(platform::Console().At(1, 1), (platform::Cell{'A', 14, 1}));
  platform::SetTextWindow(10, 10, 12, 11);
  platform::SetBackground(4);
  platform::ClearWindow();
  EXPECT_EQ(platform::Console().At(12, 11).Bg, 4);
  EXPECT_EQ(platform::Console().At(13, 11).Bg, 0);
  EXPECT_EQ(platform::Console().At(1, 1).Ch, 'A');
}

TEST_F(ConsoleTest, PlacingTheCursorOutsideTheWindowIsIgnored) {
  platform::SetTextWindow(5, 5, 10, 10);
  platform::PlaceCursor(3, 2);
  EXPECT_EQ(platform::Console().X, 7);
  EXPECT_EQ(platform::Console().Y, 6);
  platform::PlaceCursor(7, 1);
  EXPECT_EQ(platform::Console().X, 7);
}

TEST_F(ConsoleTest, StartModeBringsBackFontCursorColoursAndWholeScreen) {
  const platform::Glyph glyph{U'x', false};
  platform::LoadUserGlyphs(254, std::span(&glyph, 1));
  platform::LoadUserGlyphs(255, std::span(&glyph, 1));
  EXPECT_FALSE(platform::Console().UserGlyphs[253]);
  EXPECT_TRUE(platform::Console().UserGlyphs[254]);
  platform::SetCursorShape(0x26);
  EXPECT_TRUE(platform::Console().CursorHidden());
  platform::SetTextWindow(2, 2, 9, 9);
  platform::SetTextColor(14);
  platform::SetBackground(1);
  platform::WriteText("x");
  platform::SetStartMode();
  const auto& c = platform::Console();
  EXPECT_FALSE(c.UserGlyphs[254]);
  EXPECT_FALSE(c.CursorHidden());
  EXPECT_EQ(c.Left + c.Top + c.Right + c.Bottom, 1 + 1 + 80 + 25);
  EXPECT_EQ(c.Fg, 7);
  EXPECT_EQ(c.Bg, 0);
  EXPECT_EQ(c.At(2, 2), (platform::Cell{' ', 7, 0}));
}

// The log of whole-screen output, as plain mode streams it.
TEST_F(ConsoleTest, TranscriptHasOneLinePerScreenLine) {
  platform::WriteLine("first");
  platform::WriteLine();
  for (int i = 1; i <= 1000; ++i) {
    platform::PlaceCursor(1, platform::CursorRow());
    platform::WriteText("Found " + std::to_string(i));
  }
  EXPECT_EQ(platform::TranscriptSinceClear(), "first\n\n") << "a row is written when left";
  platform::SetTextWindow(10, 10, 20, 20);  // smaller windows are not logged
  platform::WriteLine("framed");
  platform::SetTextWindow(1, 1, 80, 25);
  platform::PlaceCursor(1, 12);
  platform::WriteText(std::string(85, 'w'));
  platform::WriteLine();
  EXPECT_EQ(platform::TranscriptSinceClear(),
            "first\n\nFound 1000\n" + std::string(80, 'w') + "wwwww\n");
  platform::ClearWindow();
  EXPECT_EQ(platform::TranscriptSinceClear(), "");
}

TEST_F(ConsoleTest, TranscriptShowsRedefinedCodesByTheirShape) {
  const platform::Glyph logo{U'▟', false};
  platform::LoadUserGlyphs(217, std::span(&logo, 1));
  platform::WriteLine("\xD9\xDA\xC4");
  EXPECT_EQ(platform::TranscriptSinceClear(), "▟┌─\n") << "218 keeps its standard shape";
}

}  // namespace
