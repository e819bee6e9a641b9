// The hint bar on row 25: "~" switches the highlight, "#" and digits write a character code, and
// the text is centred on the count of its characters less the signs.
#include "screen/hint_bar.h"

#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "screen/screen_dump.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

// The three colours differ from one another, so a cell's foreground tells plainly whether the
// highlight was on when it was written.
constexpr int Normal = 15, Background = 1, Highlight = 14;

struct Case {
  const char* name;
  std::string text;
  // The expected lead is 40 less half the width V, rounded down, where V counts the digits of a
  // code and not the one character they produce. "#0655" has V = 4 and so 38 spaces, although only
  // "A5" is shown.
  int lead;            // leading spaces
  std::string shown;   // character codes written after them
  std::string colors;  // per shown character: N normal, H highlight
  bool endsHighlighted;
};

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class HintBarTest : public testing_support::ProgramStateTest {};

// The code rows rest on simple sums: "#300" gives 300 - 256 = 44, the comma, and "#0655" takes 065
// as the code for A and leaves the last 5 as ordinary text.
TEST_F(HintBarTest, Markup) {
  const Case cases[] = {
      {"plain", "ab", 39, "ab", "NN", false},
      {"two signs switch once and show one", "~~a", 40, "~a", "HH", true},
      {"a last sign only switches", "ab~", 39, "ab", "NN", true},
      {"sign before a code", "~#24~x", 39, "\x18x", "HN", false},
      {"code without digits", "#x", 40, std::string("\0x", 2), "NN", false},
      {"code standing last", "#", 40, std::string(1, '\0'), "N", false},
      {"two digits", "#65", 39, "A", "N", false},
      {"at most three digits", "#0655", 38, "A5", "NN", false},
      {"modulo 256", "#300", 39, ",", "N", false},
      {"a sign right after a code is the next step's", "#65~b~", 39, "Ab", "NH", false},
      // 26 codes of three digits and one letter: V = 79, one space.
      {"visible width 79", Repeat("#066", 26) + "x", 1, std::string(26, 'B') + "x",
       std::string(27, 'N'), false},
      {"visible width 80", Repeat("#066", 26) + "xy", 0, std::string(26, 'B') + "xy",
       std::string(28, 'N'), false},
      // Column 80 would wrap inside the one-row window and scroll the bar away.
      {"too long for the line", std::string(100, 'z'), 0, std::string(79, 'z'),
       std::string(79, 'N'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one console, and the checks on the colours, the window and row 24 look at
    // its whole state, so each case begins with a fresh Start.
    TheConsole().Start();
    screen::DrawHintBar(TheConsole(), c.text, Normal, Background, Highlight);
    const auto& console = TheConsole().State();
    std::string want = std::string(c.lead, ' ') + c.shown;
    // The bar has to fill the row, so the expected text is padded to all 80 columns and blanks
    // behind the text are compared as well.
    want.resize(80, ' ');
    std::string got, colors;
    for (int x = 1; x <= 80; ++x) {
      const auto& cell = console.At(x, 25);
      got += static_cast<char>(cell.Ch);
      EXPECT_EQ(cell.Bg, Background) << x;
      // Only the columns lead + 1 to lead + shown.size() go into the colour string; the cells on
      // both sides must be normal. A foreground that is neither colour becomes '?', which fails
      // the comparison at its position.
      if (x > c.lead && x <= c.lead + static_cast<int>(c.shown.size()))
        colors += cell.Fg == Highlight ? 'H' : (cell.Fg == Normal ? 'N' : '?');
      else
        EXPECT_EQ(cell.Fg, Normal) << x;
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(colors, c.colors);
    // The bar leaves its last colour and its one-row window in force, so whoever writes next must
    // set both again.
    EXPECT_EQ(console.Fg, c.endsHighlighted ? Highlight : Normal);
    EXPECT_EQ(console.Top, 25);
    EXPECT_EQ(console.Bottom, 25);
    EXPECT_EQ(testing_support::RowText(24), "") << "the bar never scrolls";
  }
}

TEST_F(HintBarTest, TheSelectionScreenText) {
  screen::DrawHintBar(
      TheConsole(),
      "~Space~ Change   ~#24~ ~#25~ ~PgUp~ ~PgDn~ Move    ~Enter~ Accept    ~Esc~ Exit", Normal,
      Background, Highlight);
  // Here V is 63, which gives 40 - 31 = 9 leading spaces. RowText shows codes 24 and 25 as arrows
  // and leaves off the blanks at the right.
  EXPECT_EQ(testing_support::RowText(25),
            "         Space Change   ↑ ↓ PgUp PgDn Move    Enter Accept    Esc Exit");
  std::string yellow;
  for (int x = 1; x <= 80; ++x)
    yellow += TheConsole().State().At(x, 25).Fg == Highlight ? 'Y' : '.';
  EXPECT_EQ(yellow,
            ".........YYYYY..........Y.Y.YYYY.YYYY.........YYYYY...........YYY...............");
  // The two arrow codes take four digits but show two characters, so 61 are written: 9 + 61 = 70,
  // and the cursor stands one further.
  EXPECT_EQ(TheConsole().CursorColumn(), 71);
}

// Window, colours and cursor are first moved to unusual values, so that a reset by the call would
// show.
TEST_F(HintBarTest, AnEmptyTextChangesNothing) {
  TheConsole().SetTextWindow(3, 4, 50, 20);
  TheConsole().SetTextColor(5);
  TheConsole().SetBackground(2);
  TheConsole().WriteText("kept");
  // This must be a copy; a reference would follow the console and compare it with itself.
  const auto before = TheConsole().State();
  screen::DrawHintBar(TheConsole(), "", Normal, Background, Highlight);
  const auto& after = TheConsole().State();
  EXPECT_EQ(testing_support::DumpScreen(after), testing_support::DumpScreen(before));
  EXPECT_EQ(std::tie(after.Left, after.Top, after.Right, after.Bottom, after.X, after.Y, after.Fg,
                     after.Bg),
            std::tie(before.Left, before.Top, before.Right, before.Bottom, before.X, before.Y,
                     before.Fg, before.Bg));
}

}  // namespace
