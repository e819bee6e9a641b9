/*
 * Exercises the console's in-memory screen: text windows, cursor, colours, control codes, user
 * glyphs and the transcript of whole-screen output. Each test writes to a console and reads the
 * result back from its state, its rows or its transcript. Most use the shared console, which the
 * fixture restarts first, so they can rely on the full window and the start colours. PlaceCursor,
 * CursorColumn and CursorRow count from the window's corner, while the state's X and Y and the
 * cells count from the screen's.
 */
#include "platform/console/console.h"

#include <string>

#include "platform/console/transcript.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using testing_support::RowText;

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { TheConsole().Start(); }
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
    // Starting again for each case keeps a window wrongly accepted in one from affecting the next.
    TheConsole().Start();
    TheConsole().SetTextWindow(3, 4, 20, 10);
    TheConsole().PlaceCursor(2, 2);
    TheConsole().SetTextWindow(c.Left, c.Top, c.Right, c.Bottom);
    // No case has 3 as its left edge, so this check alone would reveal a window that was taken,
    // even in part.
    EXPECT_EQ(TheConsole().State().Left, 3);
    EXPECT_EQ(TheConsole().State().Bottom, 10);
    // Setting a window moves the cursor to its corner, so column 1 here would mean the bad window
    // had been accepted.
    EXPECT_EQ(TheConsole().CursorColumn(), 2) << "the cursor stays where it was";
  }
}

TEST_F(ConsoleTest, OutputWrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
  TheConsole().WriteText("outside");
  TheConsole().SetTextWindow(3, 2, 6, 3);
  EXPECT_EQ(TheConsole().State().X, 3);
  EXPECT_EQ(TheConsole().State().Y, 2);
  TheConsole().SetBackground(1);
  TheConsole().WriteText("ABCDEFGHIJ");
  EXPECT_EQ(RowText(1), "outside");
  EXPECT_EQ(RowText(2), "  EFGH");
  EXPECT_EQ(RowText(3), "  IJ");
  // Column 5 of row 3 lies just after IJ, so its colour comes from the scroll and not from a
  // written character.
  EXPECT_EQ(TheConsole().State().At(5, 3).Bg, 1) << "the blanked row takes the current background";
  EXPECT_EQ(TheConsole().CursorColumn(), 3);
  EXPECT_EQ(TheConsole().CursorRow(), 2);
}

TEST_F(ConsoleTest, ControlCodesActInsteadOfShowing) {
  TheConsole().WriteText("abc\x08X");  // backspace
  EXPECT_EQ(RowText(1), "abX");
  // The cursor stood at column 4 after abX, so Y lands there, one row down.
  TheConsole().WriteText("\nY");  // line feed keeps the column
  EXPECT_EQ(RowText(2), "   Y");
  TheConsole().WriteText("\rZ\x07");  // carriage return, bell
  EXPECT_EQ(RowText(2), "Z  Y");
  EXPECT_EQ(TheConsole().State().Bells, 1u);
  TheConsole().PlaceCursor(1, 3);
  // The literal is split because an a directly after \x08 would be read as another hex digit of
  // the escape.
  TheConsole().WriteText("\x08\x08" "a");
  EXPECT_EQ(RowText(3), "a") << "backspace stops at the window's left edge";
  TheConsole().WriteChar(0);
  EXPECT_EQ(TheConsole().State().At(2, 3).Ch, 0) << "code 0 shows its glyph";
  EXPECT_EQ(TheConsole().CursorColumn(), 3);
}

TEST_F(ConsoleTest, ColoursApplyToWritingAndClearing) {
  TheConsole().SetTextColor(14);
  TheConsole().SetBackground(1);
  TheConsole().WriteChar('A');
  EXPECT_EQ(TheConsole().State().At(1, 1), (platform::Cell{'A', 14, 1}));
  TheConsole().SetTextWindow(10, 10, 12, 11);
  TheConsole().SetBackground(4);
  TheConsole().ClearWindow();
  // Cell 12,11 is the window's last and 13,11 the first one beyond it, so the pair shows that
  // clearing stops at the edge.
  EXPECT_EQ(TheConsole().State().At(12, 11).Bg, 4);
  EXPECT_EQ(TheConsole().State().At(13, 11).Bg, 0);
  EXPECT_EQ(TheConsole().State().At(1, 1).Ch, 'A');
}

TEST_F(ConsoleTest, PlacingTheCursorOutsideTheWindowIsIgnored) {
  TheConsole().SetTextWindow(5, 5, 10, 10);
  TheConsole().PlaceCursor(3, 2);
  // Window column 3 is screen column 5 + 3 - 1 = 7, and row 2 is 5 + 2 - 1 = 6.
  EXPECT_EQ(TheConsole().State().X, 7);
  EXPECT_EQ(TheConsole().State().Y, 6);
  // The window is six columns wide, so column 7 is the first one outside.
  TheConsole().PlaceCursor(7, 1);
  EXPECT_EQ(TheConsole().State().X, 7);
}

TEST_F(ConsoleTest, StartModeBringsBackFontCursorColoursAndWholeScreen) {
  const platform::Glyph glyph{U'x', false};
  TheConsole().LoadUserGlyphs(254, std::span(&glyph, 1));
  TheConsole().LoadUserGlyphs(255, std::span(&glyph, 1));
  EXPECT_FALSE(TheConsole().State().UserGlyphs[253]);
  EXPECT_TRUE(TheConsole().State().UserGlyphs[254]);
  TheConsole().SetCursorShape(0x26);
  EXPECT_TRUE(TheConsole().State().CursorHidden());
  TheConsole().SetTextWindow(2, 2, 9, 9);
  TheConsole().SetTextColor(14);
  TheConsole().SetBackground(1);
  TheConsole().WriteText("x");
  TheConsole().SetStartMode();
  const auto& c = TheConsole().State();
  EXPECT_FALSE(c.UserGlyphs[254]);
  EXPECT_FALSE(c.CursorHidden());
  EXPECT_EQ(c.Left + c.Top + c.Right + c.Bottom, 1 + 1 + 80 + 25);
  EXPECT_EQ(c.Fg, 7);
  EXPECT_EQ(c.Bg, 0);
  // This cell held the yellow x on blue, so a blank in the start colours shows that the screen was
  // cleared too.
  EXPECT_EQ(c.At(2, 2), (platform::Cell{' ', 7, 0}));
}

// The log of whole-screen output, as plain mode streams it.
TEST_F(ConsoleTest, TranscriptHasOneLinePerScreenLine) {
  TheConsole().WriteLine("first");
  TheConsole().WriteLine();
  for (int i = 1; i <= 1000; ++i) {
    // Going back to column 1 of the same row never leaves the row, so the thousand counts add
    // nothing to the transcript yet and only the last is logged.
    TheConsole().PlaceCursor(1, TheConsole().CursorRow());
    TheConsole().WriteText("Found " + std::to_string(i));
  }
  EXPECT_EQ(TheConsole().TranscriptSinceClear(), "first\n\n") << "a row is written when left";
  TheConsole().SetTextWindow(10, 10, 20, 20);  // smaller windows are not logged
  TheConsole().WriteLine("framed");
  TheConsole().SetTextWindow(1, 1, 80, 25);
  TheConsole().PlaceCursor(1, 12);
  // Five characters more than a row holds: the wrap ends a transcript line just as a line end
  // does.
  TheConsole().WriteText(std::string(85, 'w'));
  TheConsole().WriteLine();
  EXPECT_EQ(TheConsole().TranscriptSinceClear(),
            "first\n\nFound 1000\n" + std::string(80, 'w') + "wwwww\n");
  TheConsole().ClearWindow();
  EXPECT_EQ(TheConsole().TranscriptSinceClear(), "");
}

// A run's console is its own: nothing of one shows on another, the transcript included.
TEST_F(ConsoleTest, TwoConsolesShareNothing) {
  platform::Console other;
  other.Start();
  TheConsole().SetTextWindow(5, 5, 30, 10);
  TheConsole().SetTextColor(14);
  TheConsole().WriteText("mine");
  other.WriteLine("theirs");
  EXPECT_EQ(TheConsole().State().At(5, 5).Ch, 'm');
  EXPECT_EQ(other.State().At(1, 1).Ch, 't');
  // The shared console put its m in this very cell, so common storage would show here.
  EXPECT_EQ(other.State().At(5, 5).Ch, ' ');
  EXPECT_EQ(other.State().Left, 1) << "the window is the console's own";
  EXPECT_EQ(other.State().Fg, platform::role::PlainText) << "and so are the colours";
  EXPECT_EQ(other.TranscriptSinceClear(), "theirs\n");
  EXPECT_EQ(TheConsole().TranscriptSinceClear(), "") << "the framed text is not logged";
}

TEST_F(ConsoleTest, TranscriptShowsRedefinedCodesByTheirShape) {
  const platform::Glyph logo{U'▟', false};
  TheConsole().LoadUserGlyphs(217, std::span(&logo, 1));
  // These are codes 217, 218 and 196; only the first was redefined.
  TheConsole().WriteLine("\xD9\xDA\xC4");
  EXPECT_EQ(TheConsole().TranscriptSinceClear(), "▟┌─\n") << "218 keeps its standard shape";
}

}  // namespace
