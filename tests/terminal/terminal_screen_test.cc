// What the real terminal shows is the virtual screen: the same scenario and keys run in-process
// give the screens the pane must show, text and colours, through the keys, sizes, colour and
// character modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/terminal_map.h"
#include "terminal/terminal_fixture.h"
#include "test_support.h"

namespace terminal_testing {
namespace {

using platform::ConsoleState;
using testing_support::PaneCells;
using testing_support::ReadFile;

// The PC colours in the order terminals number them.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Every cell's colours and attributes as a 16-colour terminal with default colours shows them:
// the start colours (grey on black) are the terminal's own, the bold mark letters bold.
void ExpectSameColours(const ConsoleState& want, const PaneCells& got) {
  ASSERT_GE(got.size(), static_cast<std::size_t>(platform::ScreenRows));
  int wrong = 0;
  for (int y = 1; y <= platform::ScreenRows; ++y) {
    ASSERT_GE(got[y - 1].size(), static_cast<std::size_t>(platform::ScreenColumns)) << "row " << y;
    for (int x = 1; x <= platform::ScreenColumns; ++x) {
      const platform::Cell& cell = want.At(x, y);
      bool start = cell.Fg == 7 && cell.Bg == 0;
      int fg = start ? -1 : kAnsi[cell.Fg & 7] + (cell.Fg & 8);
      int bg = start ? -1 : kAnsi[cell.Bg & 7];
      bool bold = want.UserGlyphs[cell.Ch] && want.UserGlyphs[cell.Ch]->Bold;
      const auto& shown = got[y - 1][x - 1];
      if ((shown.Fg != fg || shown.Bg != bg || shown.Bold != bold || shown.Reverse) && ++wrong <= 5)
        ADD_FAILURE() << "row " << y << " column " << x << " '" << shown.Text << "': want " << fg
                      << " on " << bg << (bold ? " bold" : "") << ", got " << shown.Fg << " on "
                      << shown.Bg << (shown.Bold ? " bold" : "")
                      << (shown.Reverse ? " reverse" : "");
    }
  }
}

TEST_F(TerminalTest, ShowsTheVirtualScreenThroughSpaceAndPagingToTheFarewell) {
  const std::string keys = Down + " " + " " + Up + PgDn + PgDn + PgUp + "\x1b";
  VirtualRun want = RunVirtually(keys);
  ASSERT_EQ(want.ExitCode, 1);
  ASSERT_GE(want.Before.size(), 13u);
  Start();

  WaitForScreen(TextRows(want.Screen(0)), "the selection screen");
  ExpectSameColours(want.Screen(0), tmux_->Cells());
  EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "0") << "the cursor is hidden on the list";
  tmux_->Keys({"Down", "Space"});
  WaitForScreen(TextRows(want.Screen(3)), "after Down and Space");
  ExpectSameColours(want.Screen(3), tmux_->Cells());
  tmux_->Keys({"Space", "Up"});
  WaitForScreen(TextRows(want.Screen(6)), "after Space and Up");
  tmux_->Keys({"PageDown", "PageDown"});
  WaitForScreen(TextRows(want.Screen(10)), "after two PgDn");
  ExpectSameColours(want.Screen(10), tmux_->Cells());
  tmux_->Keys({"PageUp"});
  WaitForScreen(TextRows(want.Screen(12)), "after PgUp");
  tmux_->Keys({"Escape"});

  EXPECT_EQ(ExitCode(), 1);
  WaitForScreen(TextRows(want.Final), "the farewell after Esc");
  EXPECT_EQ(ReadFile(run_.File("scen.ini")), Scenario) << "Esc leaves the scenario as it was";
  ExpectTerminalRestored();
}

TEST_F(TerminalTest, EnterRewritesAsTheVirtualRunDoes) {
  VirtualRun want = RunVirtually(Down + Down + " \r");
  ASSERT_EQ(want.ExitCode, 0);
  Start();
  WaitForScreen(TextRows(want.Screen(0)), "the selection screen");
  // Down as an ANSI cursor key and as the application-mode one, whatever terminfo says;
  // Enter as a line feed.
  tmux_->Literal("\033[B");
  tmux_->Literal("\033OB");
  tmux_->Keys({"Space", "C-j"});
  EXPECT_EQ(ExitCode(), 0);
  WaitForScreen(TextRows(want.Final), "the farewell after Enter");
  EXPECT_EQ(ReadFile(run_.File("scen.ini")), want.Rewritten);
  EXPECT_EQ(ReadFile(run_.File("scen.bak")), Scenario);
  ExpectTerminalRestored();
}

TEST_F(TerminalTest, KeysTheLoopDoesNotKnowChangeNothing) {
  VirtualRun want = RunVirtually(Down + PgDn + "\x1b");
  Start();
  WaitForScreen(TextRows(want.Screen(0)), "the selection screen");
  tmux_->Keys({"Down"});
  // None of these may be taken for Esc, nor move anything.
  tmux_->Literal("\033[99~");  // a sequence no terminfo entry has
  tmux_->Literal("\033x");     // Alt-x
  tmux_->Keys({"F5", "Left", "Tab", "BSpace", "q", "x", "C-z", "C-s"});
  tmux_->Keys({"PageDown"});
  WaitForScreen(TextRows(want.Screen(4)), "after Down, ignored keys, PgDn");
  tmux_->Keys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
}

TEST_F(TerminalTest, TheOrderKeysHomeAndEndActInEveryTerminalType) {
  const std::string Home("\0G", 2), End("\0O", 2);
  // The Refinery switched on goes before the Construction Yard, "+" puts it after it again; the
  // Temple of Nod, last, switched on goes before the Refinery, and "-" gives it the first place.
  VirtualRun want = RunVirtually(Down + " +" + End + " -" + Home + "\r");
  ASSERT_EQ(want.ExitCode, 0);
  for (const char* term : {"tmux-256color", "xterm-256color", "linux", "vt102"}) {
    SCOPED_TRACE(term);
    Launch launch;
    launch.Term = term;
    Start(launch);
    WaitForScreen(TextRows(want.Screen(0)), "the selection screen");
    tmux_->Keys({"Down", "Space", "+"});
    WaitForScreen(TextRows(want.Screen(4)), "after Down, Space and +");
    tmux_->Keys({"End", "Space", "-"});
    WaitForScreen(TextRows(want.Screen(8)), "after End, Space and -");
    tmux_->Keys({"Home"});
    WaitForScreen(TextRows(want.Screen(10)), "after Home");
    tmux_->Keys({"Enter"});
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_EQ(ReadFile(run_.File("scen.ini")), want.Rewritten);
  }
  EXPECT_NE(want.Rewritten.find("[Base]\r\n002=PROC,285215744\r\n001=FACT,167774720\r\n"
                                "000=TMPL,0\r\nCount=3\r\n"),
            std::string::npos)
      << want.Rewritten;
}

TEST_F(TerminalTest, ResizingShowsTheSizeNoticeAndCarriesOn) {
  VirtualRun want = RunVirtually(Down + Down + "\x1b");
  Launch launch;
  launch.Columns = 60;
  launch.Lines = 20;
  Start(launch);
  WaitForText("needs 80 \u00D7 24, have 60 \u00D7 20");
  tmux_->Resize(80, 25);
  WaitForScreen(TextRows(want.Screen(0)), "the selection screen once the terminal is large");
  tmux_->Keys({"Down"});
  tmux_->Resize(60, 20);
  WaitForText("needs 80 \u00D7 24, have 60 \u00D7 20");
  tmux_->Keys({"Space", "Enter"});  // not seen, so not acted on
  tmux_->Resize(80, 25);
  WaitForScreen(TextRows(want.Screen(2)), "the list as it was");
  tmux_->Keys({"Down"});
  WaitForScreen(TextRows(want.Screen(4)), "the run carries on");
  tmux_->Keys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
}

TEST_F(TerminalTest, An80By24TerminalShowsTheHintBarOnItsLastRow) {
  VirtualRun want = RunVirtually("\x1b");
  Launch launch;
  launch.Lines = 24;
  Start(launch);
  std::vector<std::string> rows = TextRows(want.Screen(0));
  ASSERT_EQ(rows[23], "") << "the selection screen leaves row 24 empty";
  rows.erase(rows.begin() + 23);
  WaitForScreen(rows, "rows 1 to 23, then row 25");
  tmux_->Keys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
}

TEST_F(TerminalTest, NoColorShowsTheHighlightsInReverseVideo) {
  VirtualRun want = RunVirtually(" " + Down + " \x1b");
  Launch launch;
  launch.Environment = "NO_COLOR=1";
  Start(launch);
  struct Step {
    const char* name;
    std::vector<std::string> keys;
    std::size_t screen;  // in want.Before
    int currentRow;
  };
  // A flip leaves the line three characters shorter; the bar must not shrink with it.
  const Step steps[] = {
      {"the selection screen", {}, 0, 13},
      {"after Space", {"Space"}, 1, 13},
      {"after Down", {"Down"}, 3, 14},
      {"after Space on the second line", {"Space"}, 4, 14},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (!step.keys.empty()) tmux_->Keys(step.keys);
    const ConsoleState& screen = want.Screen(step.screen);
    WaitForScreen(TextRows(screen), step.name);
    PaneCells cells = tmux_->Cells();
    ASSERT_GE(cells.size(), 25u);
    for (int y = 1; y <= 25; ++y) {
      SCOPED_TRACE("row " + std::to_string(y));
      ASSERT_GE(cells[y - 1].size(), 80u);
      for (int x = 1; x <= 80; ++x) {
        const auto& cell = cells[y - 1][x - 1];
        EXPECT_EQ(cell.Fg, -1) << "column " << x;
        EXPECT_EQ(cell.Bg, -1) << "column " << x;
        // The current line from frame edge to frame edge; the key names of the hint bar, which
        // are in the highlight colour.
        bool reversed = (y == step.currentRow && x >= 10 && x <= 71) ||
                        (y == 25 && screen.At(x, y).Fg == 14);
        EXPECT_EQ(cell.Reverse, reversed) << "column " << x;
      }
    }
    EXPECT_TRUE(cells[step.currentRow - 1][64].Bold) << "the marks stay bold";
  }
  tmux_->Keys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
}

TEST_F(TerminalTest, WithoutUtf8TheFrameUsesLineDrawingAndTheRestAscii) {
  VirtualRun want = RunVirtually("\x1b");
  Launch launch;
  launch.Locale = "C";
  Start(launch);
  WaitForText("Esc Exit");
  std::vector<std::string> rows = tmux_->Rows();
  std::vector<std::string> virtualRows = TextRows(want.Screen(0));
  ASSERT_GE(rows.size(), 25u);
  // The banner, with the logo in ASCII.
  for (int y = 1; y <= 9; ++y) EXPECT_EQ(rows[y - 1], platform::NarrowText(virtualRows[y - 1]));
  EXPECT_NE(rows[2].find("##"), std::string::npos) << rows[2];
  // The frame and the arrows from the line-drawing set, by their VT100 letters.
  const std::pair<std::string, std::string> lineDrawing[] = {
      {"\u250C", "l"}, {"\u2500", "q"}, {"\u2510", "k"}, {"\u2502", "x"}, {"\u251C", "t"},
      {"\u2524", "u"}, {"\u2514", "m"}, {"\u2518", "j"}, {"\u2191", "-"}, {"\u2193", "."}};
  PaneCells cells = tmux_->Cells();
  for (int y = 10; y <= 25; ++y) {
    std::string row = virtualRows[y - 1];
    for (const auto& [from, to] : lineDrawing)
      for (std::size_t at; (at = row.find(from)) != std::string::npos;)
        row.replace(at, from.size(), to);
    EXPECT_EQ(rows[y - 1], row) << "row " << y;
  }
  EXPECT_TRUE(cells[9][8].LineDrawing && cells[9][71].LineDrawing && cells[24][24].LineDrawing);
  EXPECT_FALSE(cells[12][10].LineDrawing) << "the list text is ordinary text";
  tmux_->Keys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
  WaitForScreen(TextRowsNarrow(want.Final), "the farewell, in ASCII");
  ExpectTerminalRestored();
}

}  // namespace
}  // namespace terminal_testing
