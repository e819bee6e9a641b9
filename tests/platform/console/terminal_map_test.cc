/*
 * Checks how the PC text screen is carried over to a terminal, in both directions. On the way out,
 * a cell's colours and glyph become a style, a style's colours become a numbered pair, and
 * characters become line-drawing letters or ASCII where Unicode cannot be shown; the terminal's
 * size decides which screen rows appear. On the way in, named keys and typed characters become DOS
 * codes. The style and highlight tests read the state of the console behind TheConsole(), so their
 * fixture starts it and loads the glyphs first; the others call plain functions or a table of
 * their own.
 */
#include "platform/console/terminal_map.h"

#include <cstring>
#include <string>

#include "platform/console/codepage.h"
#include "platform/console/console.h"
#include "screen/glyphs.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using platform::CellStyle;
using platform::ColorMode;
using platform::DosKey;
using platform::NamedKey;
using platform::NarrowShape;

// The two orders differ in which bit is blue and which is red, so bits 0 and 2 change places while
// green and the bright bit stay: 3 (binary 0011) becomes 6 (0110), and 14 (1110) becomes 11
// (1011).
TEST(TerminalColors, PcOrderBecomesAnsiOrder) {
  // black blue green cyan red magenta brown grey, then the bright ones
  const int want[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) {
    SCOPED_TRACE(pc);
    EXPECT_EQ(platform::AnsiColor(pc), want[pc]);
  }
}

TEST(TerminalColors, ModeFollowsTheTerminalAndNoColor) {
  struct Case {
    const char* name;
    bool hasColors;
    int colors;
    bool noColor;
    ColorMode want;
  };
  // The number of colours is sorted into steps: 16 or more give Sixteen, 8 gives Eight, and 2 is
  // too few for any colour. NO_COLOR is tested with 256 colours to show that it overrides the
  // count.
  const Case cases[] = {
      {"256 colours", true, 256, false, ColorMode::Sixteen},
      {"16 colours", true, 16, false, ColorMode::Sixteen},
      {"8 colours", true, 8, false, ColorMode::Eight},
      {"NO_COLOR wins over 256 colours", true, 256, true, ColorMode::None},
      {"monochrome terminal", false, 0, false, ColorMode::None},
      {"fewer than 8", true, 2, false, ColorMode::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::ColorModeFor(c.hasColors, c.colors, c.noColor), c.want);
  }
}

// StyleFor decides on bold from the glyphs loaded in the console as well as from the cell, so the
// mark and frame glyphs must be in place before each test.
class TerminalStyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheConsole().Start();
    screen::LoadMarkGlyphs(TheConsole());
    screen::LoadFrameGlyphs(TheConsole());
  }
  static platform::Cell At(std::uint8_t ch, std::uint8_t fg, std::uint8_t bg) {
    return {ch, fg, bg};
  }
};

TEST_F(TerminalStyleTest, CellStyles) {
  struct Case {
    const char* name;
    platform::Cell cell;
    bool highlighted;
    ColorMode mode;
    bool startAsDefault;
    CellStyle want;
  };
  // The wanted style lists, in order: the terminal's own colours, foreground, background, bold,
  // reversed. Yellow on blue is 14 on 1 in PC order and 11 on 4 in ANSI order; with eight colours
  // the 11 loses its bright bit, leaving 3, and bold stands in for it. A background of 9 drops bit
  // 3, leaving 1, which is ANSI 4. Without colours both numbers are 0, and only bold and reverse
  // tell cells apart.
  const Case cases[] = {
      {"start colours are the terminal's own",
       At('A', 7, 0),
       false,
       ColorMode::Sixteen,
       true,
       {true, 0, 0, false, false}},
      {"start colours without default colours",
       At('A', 7, 0),
       false,
       ColorMode::Sixteen,
       false,
       {false, 7, 0, false, false}},
      {"grey on blue is not the start pair",
       At('A', 7, 1),
       false,
       ColorMode::Sixteen,
       true,
       {false, 7, 4, false, false}},
      {"yellow on blue, 16 colours",
       At('A', 14, 1),
       false,
       ColorMode::Sixteen,
       true,
       {false, 11, 4, false, false}},
      {"yellow on blue, 8 colours: brown made bold",
       At('A', 14, 1),
       false,
       ColorMode::Eight,
       true,
       {false, 3, 4, true, false}},
      {"dark red on cyan, 8 colours, not bold",
       At('A', 4, 3),
       false,
       ColorMode::Eight,
       true,
       {false, 1, 6, false, false}},
      {"background bit 3 is ignored",
       At('A', 15, 9),
       false,
       ColorMode::Sixteen,
       true,
       {false, 15, 4, false, false}},
      {"bold mark letter, 16 colours",
       At(screen::MarkY, 15, 1),
       false,
       ColorMode::Sixteen,
       true,
       {false, 15, 4, true, false}},
      {"frame piece is not bold",
       At(screen::FrameTopLeft, 14, 1),
       false,
       ColorMode::Sixteen,
       true,
       {false, 11, 4, false, false}},
      {"no colour: highlight reversed",
       At('A', 14, 1),
       true,
       ColorMode::None,
       true,
       {true, 0, 0, false, true}},
      {"no colour: mark stays bold",
       At(screen::MarkN, 15, 1),
       false,
       ColorMode::None,
       true,
       {true, 0, 0, true, false}},
      {"no colour: bright text is not bold",
       At('A', 15, 1),
       false,
       ColorMode::None,
       true,
       {true, 0, 0, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        platform::StyleFor(TheConsole().State(), c.cell, c.highlighted, c.mode, c.startAsDefault),
        c.want);
  }
}

TEST_F(TerminalStyleTest, MarksAreOrdinaryLettersAfterTheRestore) {
  // Once the start mode is back, the code of MarkY no longer has its own glyph. The same cell that
  // is bold in CellStyles is now an ordinary é, so a style must not be worked out from the
  // character code alone.
  TheConsole().SetStartMode();
  screen::LoadLogoGlyphs(TheConsole());
  CellStyle style = platform::StyleFor(TheConsole().State(), At(screen::MarkY, 15, 1), false,
                                       ColorMode::Sixteen, true);
  EXPECT_FALSE(style.Bold);
  EXPECT_EQ(platform::ShownCharacter(TheConsole().State(), screen::MarkY), U'é');
}

// Draws `text` at `column`, `row` in `fg` on blue.
void Put(int column, int row, std::string_view text, int fg) {
  // Window, cursor and both colours are set on each call, so no row depends on what the call
  // before it left behind.
  TheConsole().SetTextWindow(1, 1, platform::ScreenColumns, platform::ScreenRows);
  TheConsole().PlaceCursor(column, row);
  TheConsole().SetTextColor(fg);
  TheConsole().SetBackground(1);
  TheConsole().WriteText(text);
}

// Turns the flags into text whose first character stands for column 1. Trailing dots are cut, so
// an expected value ends at its last marked cell, and a row with no marks is the empty string.
std::string Marks(const std::array<bool, platform::ScreenColumns>& marked) {
  std::string out;
  for (bool m : marked) out += m ? 'R' : '.';
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

TEST_F(TerminalStyleTest, HighlightStretchesStopAtTheFrameAndSkipBlankOnes) {
  const std::string frameLeft(1, static_cast<char>(screen::FrameLeft));
  const std::string frameRight(1, static_cast<char>(screen::FrameRight));
  // A separator is drawn in the highlight colour too, so its colour alone must not get it marked.
  const std::string separator(5, '\xC4');  // standard line-drawing character 196
  // Row 1: the current line between frame edges, its spaces and its blank tail included.
  Put(1, 1, frameLeft, 14);
  Put(2, 1, " AB CD ", 14);
  Put(9, 1, frameRight, 14);
  // Row 2: an item line in white, a blank highlight-coloured tail, the frame.
  Put(1, 2, frameLeft, 14);
  Put(2, 2, " AB CD ", 15);
  Put(9, 2, "  ", 14);
  Put(11, 2, frameRight, 14);
  // Row 3: hint bar key names between white words; a separator row piece.
  Put(1, 3, "Space", 14);
  Put(6, 3, " Go ", 15);
  Put(10, 3, "\x18", 14);
  Put(12, 3, separator, 14);
  // Row 4: a current line after a flip, shorter, ending in blanks the last clear left in the
  // item colour; row 5 the same with such blanks in front.
  Put(1, 4, frameLeft, 14);
  Put(2, 4, " AB", 14);
  Put(5, 4, "  ", 15);
  Put(7, 4, frameRight, 14);
  Put(1, 5, frameLeft, 14);
  Put(2, 5, "  ", 15);
  Put(4, 5, "AB", 14);
  Put(6, 5, frameRight, 14);
  // Row 6: a key name with blanks up to the screen edge; no frame, so they stay as they are.
  Put(1, 6, "Esc", 14);
  // Row 7: white text between the highlight and the blanks before the frame.
  Put(1, 7, frameLeft, 14);
  Put(2, 7, "AB", 14);
  Put(4, 7, " x  ", 15);
  Put(8, 7, frameRight, 14);
  struct Case {
    int row;
    std::string want;
  };
  // In row 1 columns 2 to 8 are marked, spaces included, but not the frame edges at 1 and 9. In
  // row 2 only blanks have the highlight colour, so nothing is marked. In row 3 the arrow in
  // column 10 is marked, and the separator from column 12 is not. In row 4 the text ends in column
  // 4, yet the marks run on through the white blanks to column 6, next to the frame. In row 7 the
  // white x stops that stretch at column 3.
  const Case cases[] = {
      {1, ".RRRRRRR"},
      {2, ""},
      {3, "RRRRR....R"},
      {4, ".RRRRR"},
      {5, ".RRRR"},
      {6, "RRR"},
      {7, ".RR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(Marks(platform::HighlightedCells(TheConsole().State(), c.row)), c.want);
  }
}

TEST(TerminalPairs, HandedOutOncePerCombinationUntilFull) {
  // The size counts pair 0, which stands for the terminal's own colours and is not handed out for
  // a combination until the table is full.
  platform::PairTable pairs(4);  // pairs 1 to 3 are free
  auto first = pairs.For(11, 4);
  EXPECT_EQ(first.Number, 1);
  // New is true just on the call that gives a combination its number, so the caller can tell a
  // fresh pair from one it has already met.
  EXPECT_TRUE(first.New);
  auto again = pairs.For(11, 4);
  EXPECT_EQ(again.Number, 1);
  EXPECT_FALSE(again.New);
  EXPECT_EQ(pairs.For(4, 11).Number, 2) << "foreground and background are not interchangeable";
  EXPECT_EQ(pairs.For(15, 4).Number, 3);
  // All three free pairs are taken by now. A fourth combination gets 0 and is not reported as new,
  // and no earlier pair is given up for it, as the last check shows.
  auto full = pairs.For(0, 7);
  EXPECT_EQ(full.Number, 0) << "a full table falls back to the terminal's colours";
  EXPECT_FALSE(full.New);
  EXPECT_EQ(pairs.For(15, 4).Number, 3) << "known combinations keep their pairs";
}

TEST(TerminalCharacters, NarrowShapes) {
  struct Case {
    const char* name;
    char32_t c;
    NarrowShape want;
  };
  const Case cases[] = {
      {"letter", U'Y', {0, 'Y'}},
      {"top-left corner", U'┌', {'l', '+'}},
      {"top-right corner", U'┐', {'k', '+'}},
      {"bottom-left corner", U'└', {'m', '+'}},
      {"bottom-right corner", U'┘', {'j', '+'}},
      {"horizontal", U'─', {'q', '-'}},
      {"vertical", U'│', {'x', '|'}},
      {"left tee", U'├', {'t', '+'}},
      {"right tee", U'┤', {'u', '+'}},
      {"double corner as single", U'╔', {'l', '+'}},
      {"double horizontal as single", U'═', {'q', '-'}},
      {"mixed cross", U'╪', {'n', '+'}},
      {"up arrow of the hint bar", U'↑', {'-', '^'}},
      {"down arrow of the hint bar", U'↓', {'.', 'v'}},
      {"accented letter", U'é', {0, 'e'}},
      {"full block", U'█', {'0', '#'}},
      {"logo quadrant", U'▟', {0, '#'}},
      {"not in code page 437", U'€', {0, '?'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::NarrowShapeFor(c.c), c.want);
  }
}

TEST(TerminalCharacters, EveryCodePageCharacterHasANarrowShape) {
  // These are the letters that terminfo defines for the alternate character set; one outside this
  // list would have no agreed shape.
  const std::string acsLetters = "`afghjklmnopqrstuvwxyz{|}~,+-.0";
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    char32_t c = platform::Cp437ToUnicode(static_cast<std::uint8_t>(code));
    NarrowShape shape = platform::NarrowShapeFor(c);
    EXPECT_GE(shape.Ascii, 0x20);
    EXPECT_LT(shape.Ascii, 0x7F);
    if (shape.Acs != 0) {
      EXPECT_NE(acsLetters.find(shape.Acs), std::string::npos);
    }
    // '?' only where the shape is a question mark or has no good letter.
    if (shape.Ascii == '?') {
      EXPECT_TRUE(c == U'?' || c == U'¿' || c == U'½' || c == U'¼');
    }
  }
}

TEST(TerminalCharacters, NarrowTextForTheFinalScreen) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string want;
  };
  // Non-ASCII characters take the ASCII half of their narrow shape, while line ends stay as they
  // are. In the broken case \xE2\x94 promises a third byte and meets 'z': the two bytes become one
  // '?', and the 'z' is kept.
  const Case cases[] = {
      {"credits line with the logo", "makers \u259F\u2599\n", "makers ##\n"},
      {"frame", "\u250C\u2500\u2510\n", "+-+\n"},
      {"plain ASCII kept", "Count=3\r\n", "Count=3\r\n"},
      {"unknown character", "\u20AC", "?"},
      {"a broken sequence is one unknown character", "a\xE2\x94z", "a?z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::NarrowText(c.utf8), c.want);
  }
}

TEST(TerminalSize, WhichScreenRowEachTerminalLineShows) {
  using platform::Fit;
  struct Case {
    int columns, lines;
    Fit want;
  };
  // A terminal needs 80 columns and at least 24 lines. Larger ones still show the whole screen,
  // exactly 24 lines cost row 24, and one column or line less is too small.
  const Case fits[] = {
      {80, 25, Fit::Whole},    {132, 50, Fit::Whole},   {80, 24, Fit::WithoutRow24},
      {79, 25, Fit::TooSmall}, {80, 23, Fit::TooSmall}, {60, 20, Fit::TooSmall},
  };
  for (const auto& c : fits) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.lines));
    EXPECT_EQ(platform::FitFor(c.columns, c.lines), c.want);
  }
  EXPECT_EQ(platform::ScreenRowAt(24, Fit::Whole), 24);
  EXPECT_EQ(platform::ScreenRowAt(25, Fit::Whole), 25);
  EXPECT_EQ(platform::ScreenRowAt(26, Fit::Whole), 0);
  EXPECT_EQ(platform::ScreenRowAt(23, Fit::WithoutRow24), 23);
  EXPECT_EQ(platform::ScreenRowAt(24, Fit::WithoutRow24), 25) << "the hint bar on the last line";
  EXPECT_EQ(platform::ScreenRowAt(1, Fit::TooSmall), 0);
  // The notice asks for 24 lines, not 25, since 24 is the least that fits. The last argument
  // chooses between the × sign and a plain x.
  EXPECT_EQ(platform::SizeNotice(60, 20, true), "needs 80 \u00D7 24, have 60 \u00D7 20");
  EXPECT_EQ(platform::SizeNotice(79, 24, false), "needs 80 x 24, have 79 x 24");
}

TEST(TerminalKeys, NamedKeysBecomeDosCodes) {
  struct Case {
    const char* name;
    NamedKey key;
    DosKey want;
  };
  // A first value of 0 says that the key is in the scan code that follows. F1 to F10 run from 59
  // to 68 without a gap, but F12 is 134, so it cannot be computed from F1. Enter and Backspace are
  // plain characters and need no scan code.
  const Case cases[] = {
      {"Up", NamedKey::Up, {0, 72}},
      {"Down", NamedKey::Down, {0, 80}},
      {"PgUp", NamedKey::PageUp, {0, 73}},
      {"PgDn", NamedKey::PageDown, {0, 81}},
      {"Home", NamedKey::Home, {0, 71}},
      {"End", NamedKey::End, {0, 79}},
      {"Left", NamedKey::Left, {0, 75}},
      {"Right", NamedKey::Right, {0, 77}},
      {"F1", NamedKey::F1, {0, 59}},
      {"F10", NamedKey::F10, {0, 68}},
      {"F12", NamedKey::F12, {0, 134}},
      {"keypad Enter", NamedKey::Enter, {13}},
      {"Backspace", NamedKey::Backspace, {8}},
      {"unknown", NamedKey::Other, {0, platform::UnknownScanCode}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::DosKeyFor(c.key), c.want);
  }
}

TEST(TerminalKeys, TypedCharactersBecomeDosCodes) {
  struct Case {
    const char* name;
    char32_t c;
    DosKey want;
  };
  // Characters go through code page 437: é is 130 there, and €, which the page lacks, becomes the
  // unknown extended key instead of being dropped. Ctrl-C keeps its code 3 but also carries the
  // break flag.
  const Case cases[] = {
      {"carriage return", U'\r', {13}},
      {"line feed is Enter too", U'\n', {13}},
      {"Ctrl-C is Ctrl-Break", 3, {3, -1, true}},
      {"Esc", 27, {27}},
      {"Space", U' ', {32}},
      {"letter", U'q', {'q'}},
      {"DEL is Backspace", 0x7F, {8}},
      {"code page 437 letter", U'é', {130}},
      {"outside code page 437", U'€', {0, platform::UnknownScanCode}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::DosKeyFor(c.c), c.want);
  }
}

}  // namespace
