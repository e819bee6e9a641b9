// The Windows build in a console: a console host (wine's, on a tmux pane) shows the screen
// buffer and turns the keys tmux sends into key records. The same scenario and keys run
// in-process give the screens the pane must show, text and colours, through the keys, sizes and
// colour modes. FORTIX_WINDOWS_BINARY holds the shell words that run the Windows build, e.g.
// "wine /path/to/fortix.exe"; without it the tests are skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "terminal/terminal_fixture.h"
#include "test_support.h"

namespace terminal_testing {
namespace {

using platform::ConsoleState;
using testing_support::Exists;
using testing_support::PaneCell;
using testing_support::PaneCells;
using testing_support::ReadFile;
using testing_support::WaitUntil;

// Starting wine's server and console host takes a moment the later screens do not.
constexpr std::chrono::seconds kFirstScreenLimit{30};

// wine's debug channels stay quiet, and a new prefix is made without offering to install
// anything.
const char* const kWineQuiet =
    "WINEDEBUG=\"${WINEDEBUG--all}\" WINEDLLOVERRIDES=\"${WINEDLLOVERRIDES-mscoree,mshtml=}\"";

// PC colours (0-15), as the console's attribute holds them.
struct Shade {
  int Fg, Bg;
};
// The colours a cell of the virtual screen must show in.
using ShadeRule = std::function<Shade(const ConsoleState&, int column, int row)>;

bool BoldGlyph(const ConsoleState& console, int column, int row) {
  const auto& glyph = console.UserGlyphs[console.At(column, row).Ch];
  return glyph && glyph->Bold;
}

// The cell's own colours; a bold glyph bright.
Shade CellColours(const ConsoleState& console, int column, int row) {
  const platform::Cell& cell = console.At(column, row);
  return {cell.Fg | (BoldGlyph(console, column, row) ? 8 : 0), cell.Bg & 7};
}

// A PC colour as the terminal numbers it: blue and red, cyan and brown trade places.
int Ansi(int pc) {
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] + (pc & 8);
}

// What is wrong with the colours of the pane's cell, or "". The host sends the attribute as
// the sixteen colours, never as bold or reverse video, and light grey text and a black
// background may come as the terminal's own colours.
std::string ShadeMismatch(const Shade& want, const PaneCell& shown) {
  const bool fg = shown.Fg == Ansi(want.Fg) || (want.Fg == 7 && shown.Fg == -1);
  const bool bg = shown.Bg == Ansi(want.Bg) || (want.Bg == 0 && shown.Bg == -1);
  if (fg && bg && !shown.Bold && !shown.Reverse) return "";
  return "'" + shown.Text + "': want " + std::to_string(Ansi(want.Fg)) + " on " +
         std::to_string(Ansi(want.Bg)) + ", got " + std::to_string(shown.Fg) + " on " +
         std::to_string(shown.Bg) + (shown.Bold ? " bold" : "") + (shown.Reverse ? " reverse" : "");
}

// The first few cells whose colours differ, described.
std::string ShadeMismatches(const ConsoleState& want, const ShadeRule& rule, const PaneCells& got) {
  if (got.size() < static_cast<std::size_t>(platform::ScreenRows)) return "too few rows";
  std::string wrong;
  int count = 0;
  for (int y = 1; y <= platform::ScreenRows; ++y) {
    if (got[y - 1].size() < static_cast<std::size_t>(platform::ScreenColumns))
      return "row " + std::to_string(y) + " is too short";
    for (int x = 1; x <= platform::ScreenColumns; ++x) {
      std::string mismatch = ShadeMismatch(rule(want, x, y), got[y - 1][x - 1]);
      if (!mismatch.empty() && ++count <= 5)
        wrong +=
            "row " + std::to_string(y) + " column " + std::to_string(x) + " " + mismatch + "\n";
    }
  }
  return wrong;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i)
    text += std::to_string(i + 1) + "|" + rows[i] + "\n";
  return text;
}

class WindowsConsoleTest : public TerminalTest {
 protected:
  void SetUp() override {
    // Not TerminalTest's: that one asks for this build's own terminal back end.
    testing_support::ProgramStateTest::SetUp();
    const char* command = std::getenv("FORTIX_WINDOWS_BINARY");
    if (command == nullptr || *command == '\0')
      GTEST_SKIP() << "FORTIX_WINDOWS_BINARY is not set: the command that runs the Windows "
                      "build, e.g. \"wine /path/to/fortix.exe\"";
    if (!testing_support::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    command_ = command;
    // wine makes a new prefix on its first run, for many seconds, and says so on the terminal:
    // that run is made here, once, out of sight of the panes.
    static bool prefixReady = false;
    if (!prefixReady) {
      const std::string help = std::string("env ") + kWineQuiet + " " + command_ +
                               " --help > /dev/null 2>&1 < /dev/null";
      prefixReady = std::system(help.c_str()) == 0;
      ASSERT_TRUE(prefixReady) << help;
    }
  }

  // As TerminalTest::Start, with the Windows build. wine's console host leaves the terminal's
  // signal keys on: the run is a job of its own, so that a Ctrl-C reaches only it, never the
  // shells that wait for it.
  void StartWindows(const Launch& launch = {}) {
    StartProgram(launch, std::string(kWineQuiet) + " " + command_, true);
  }

  // Waits until the pane shows `want`, text and colours.
  void WaitForCells(const ConsoleState& want, const ShadeRule& rule, const char* what,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const std::vector<std::string> text = TextRows(want);
    std::vector<std::string> rows;
    std::string wrong;
    bool same = WaitUntil(
        [&] {
          rows = tmux_->Rows();
          wrong = rows == text ? ShadeMismatches(want, rule, tmux_->Cells()) : "the text differs";
          return wrong.empty();
        },
        limit);
    EXPECT_TRUE(same) << what << ": " << wrong << "\nwant:\n"
                      << Joined(text) << "got:\n"
                      << Joined(rows);
  }
  void WaitForFirstScreen(const ConsoleState& want, const ShadeRule& rule = CellColours) {
    WaitForCells(want, rule, "the selection screen", kFirstScreenLimit);
  }
  void WaitForFirstText(const std::string& text) {
    EXPECT_TRUE(WaitUntil([&] { return Contains(tmux_->Rows(), text); }, kFirstScreenLimit))
        << "no \"" << text << "\" on\n"
        << Joined(tmux_->Rows());
  }

  std::string command_;
};

TEST_F(WindowsConsoleTest, ShowsTheVirtualScreenThroughSpaceAndPagingToTheFarewell) {
  const std::string keys = Down + " " + " " + Up + PgDn + PgDn + PgUp + "\x1b";
  VirtualRun want = RunVirtually(keys);
  ASSERT_EQ(want.ExitCode, 1);
  ASSERT_GE(want.Before.size(), 13u);
  StartWindows();

  WaitForFirstScreen(want.Screen(0));
  EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "0") << "the cursor is hidden on the list";
  // One screen of its own: the terminal's alternate screen (wine's console takes the
  // sequences), or, forced with FORTIX_CONSOLE_SCREEN=own, a screen buffer of its own alone.
  const char* forced = std::getenv("FORTIX_CONSOLE_SCREEN");
  const bool ownBuffer = forced != nullptr && std::string(forced) == "own";
  EXPECT_EQ(tmux_->Format("#{alternate_on}"), ownBuffer ? "0" : "1")
      << (ownBuffer ? "the alternate screen as well as a buffer of its own"
                    : "not on the terminal's alternate screen");
  // Down alone changes only colours: the bar moves.
  tmux_->Keys({"Down"});
  WaitForCells(want.Screen(2), CellColours, "after Down");
  tmux_->Keys({"Space"});
  WaitForCells(want.Screen(3), CellColours, "after Down and Space");
  tmux_->Keys({"Space", "Up"});
  WaitForCells(want.Screen(6), CellColours, "after Space and Up");
  tmux_->Keys({"PageDown", "PageDown"});
  WaitForCells(want.Screen(10), CellColours, "after two PgDn");
  tmux_->Keys({"PageUp"});
  WaitForCells(want.Screen(12), CellColours, "after PgUp");
  tmux_->Keys({"Escape"});

  EXPECT_EQ(ExitCode(), 1);
  WaitForScreen(TextRows(want.Final), "the farewell after Esc");
  EXPECT_EQ(ReadFile(run_.File("scen.ini")), Scenario) << "Esc leaves the scenario as it was";
  ExpectTerminalRestored();
}

TEST_F(WindowsConsoleTest, EnterRewritesAsTheVirtualRunDoes) {
  VirtualRun want = RunVirtually(Down + Down + " \r");
  ASSERT_EQ(want.ExitCode, 0);
  StartWindows();
  WaitForFirstScreen(want.Screen(0));
  // Down as an ANSI cursor key and as the application-mode one; Enter as a line feed.
  tmux_->Literal("\033[B");
  tmux_->Literal("\033OB");
  tmux_->Keys({"Space", "C-j"});
  EXPECT_EQ(ExitCode(), 0);
  WaitForScreen(TextRows(want.Final), "the farewell after Enter");
  EXPECT_EQ(ReadFile(run_.File("scen.ini")), want.Rewritten);
  EXPECT_EQ(ReadFile(run_.File("scen.bak")), Scenario);
  ExpectTerminalRestored();
}

TEST_F(WindowsConsoleTest, TheOrderKeysHomeAndEndAct) {
  const std::string Home("\0G", 2), End("\0O", 2);
  VirtualRun want = RunVirtually(Down + " +" + End + " -" + Home + "\r");
  ASSERT_EQ(want.ExitCode, 0);
  StartWindows();
  WaitForFirstScreen(want.Screen(0));
  // Home and End as wine's console reads them from a terminal: tmux's own (ESC [1~, ESC [4~)
  // it does not turn into keys.
  tmux_->Keys({"Down", "Space", "+"});
  tmux_->Literal("\033[F");
  tmux_->Keys({"Space", "-"});
  WaitForCells(want.Screen(8), CellColours, "after Down, Space, +, End, Space and -");
  tmux_->Literal("\033[H");
  WaitForCells(want.Screen(10), CellColours, "after Home");
  tmux_->Keys({"Enter"});
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(ReadFile(run_.File("scen.ini")), want.Rewritten);
}

TEST_F(WindowsConsoleTest, KeysTheLoopDoesNotKnowChangeNothing) {
  VirtualRun want = RunVirtually(Down + PgDn + "\x1b");
  StartWindows();
  WaitForFirstScreen(want.Screen(0));
  tmux_->Keys({"Down"});
  // None of these may be taken for Esc, nor move anything. Not Ctrl-Z: the terminal's signal
  // keys are on under wine, and it would stop the pane's shell.
  tmux_->Literal("\033[99~");  // a sequence no console host knows
  tmux_->Literal("\033x");     // Alt-x
  tmux_->Keys({"F5", "Left", "Tab", "BTab", "BSpace", "q", "x", "C-s", "C-Up"});
  tmux_->Literal("\u20AC");  // a character code page 437 does not have
  tmux_->Keys({"PageDown"});
  WaitForCells(want.Screen(4), CellColours, "after Down, ignored keys, PgDn");
  tmux_->Keys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
  EXPECT_EQ(ReadFile(run_.File("scen.ini")), Scenario);
}

TEST_F(WindowsConsoleTest, CtrlCStopsTheRunAsCtrlBreak) {
  StartWindows();
  WaitForFirstText("Esc Exit");
  tmux_->Keys({"Down", "Space", "C-c"});
  EXPECT_EQ(ExitCode(), 255);
  WaitForText("Fortix: stopped by Ctrl-Break.");
  WaitForText("Your scenario scen.ini is back under its own name, unchanged.");
  EXPECT_FALSE(Contains(tmux_->Rows(), "Esc Exit")) << "the list is gone";
  EXPECT_EQ(ReadFile(run_.File("scen.ini")), Scenario);
  ExpectTerminalRestored();
}

TEST_F(WindowsConsoleTest, AConsoleTooSmallShowsTheNoticeUntilEscOrCtrlC) {
  struct Case {
    const char* name;
    const char* key;
    int exitCode;
    const char* shown;  // on the screen afterwards
  };
  const Case cases[] = {
      {"Esc", "Escape", 1, "Changes have not been written to the ini-file."},
      {"Ctrl-C", "C-c", 255, "Fortix: stopped by Ctrl-Break."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Launch launch;
    launch.Columns = 60;
    launch.Lines = 20;
    StartWindows(launch);
    WaitForFirstText("needs 80 \u00D7 24, have 60 \u00D7 20");
    WaitForText("Esc leaves without changes, Ctrl-C stops");
    EXPECT_TRUE(Exists(run_.File("scen.ini")) && !Exists(run_.File("scen.bak")))
        << "a file was touched before the list could be shown";
    // The host may show the notice's text a moment before it hides the cursor.
    EXPECT_TRUE(WaitUntil([&] { return tmux_->Format("#{cursor_flag}") == "0"; }))
        << "the cursor is hidden on the notice";
    tmux_->Keys({"Space", "Enter", "q", c.key});  // the notice takes only the last
    EXPECT_EQ(ExitCode(), c.exitCode);
    WaitForText(c.shown);
    EXPECT_FALSE(Contains(tmux_->Rows(), "needs 80"));
    EXPECT_EQ(ReadFile(run_.File("scen.ini")), Scenario);
    ExpectTerminalRestored();
  }
}

TEST_F(WindowsConsoleTest, ResizingShowsTheSizeNoticeAndCarriesOn) {
  if (std::getenv("FORTIX_WINDOWS_HOST_RESIZES") == nullptr)
    GTEST_SKIP() << "needs a console host that reports size changes (wine 8 reads the size "
                    "once, at the start): set FORTIX_WINDOWS_HOST_RESIZES for one that does";
  VirtualRun want = RunVirtually(Down + Down + "\x1b");
  StartWindows();
  WaitForFirstScreen(want.Screen(0));
  tmux_->Keys({"Down"});
  tmux_->Resize(60, 20);
  WaitForText("needs 80 \u00D7 24, have 60 \u00D7 20");
  tmux_->Keys({"Space", "Enter"});  // not seen, so not acted on
  tmux_->Resize(80, 25);
  WaitForCells(want.Screen(2), CellColours, "the list as it was");
  tmux_->Keys({"Down"});
  WaitForCells(want.Screen(4), CellColours, "the run carries on");
  tmux_->Keys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
}

TEST_F(WindowsConsoleTest, An80By24ConsoleShowsTheHintBarOnItsLastRow) {
  VirtualRun want = RunVirtually("\x1b");
  Launch launch;
  launch.Lines = 24;
  StartWindows(launch);
  std::vector<std::string> rows = TextRows(want.Screen(0));
  ASSERT_EQ(rows[23], "") << "the selection screen leaves row 24 empty";
  rows.erase(rows.begin() + 23);
  WaitForFirstText("Esc Exit");
  WaitForScreen(rows, "rows 1 to 23, then row 25");
  tmux_->Keys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
}

TEST_F(WindowsConsoleTest, NoColorShowsTheHighlightsBlackOnGrey) {
  VirtualRun want = RunVirtually(" " + Down + " \x1b");
  Launch launch;
  launch.Environment = "NO_COLOR=1";
  StartWindows(launch);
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
    // The current line from frame edge to frame edge and the key names of the hint bar, which
    // are in the highlight colour, black on grey; everything else grey on black. The bold mark
    // letters bright: on the bar that is its grey.
    const ShadeRule rule = [&](const ConsoleState& screen, int x, int y) {
      const bool reversed =
          (y == step.currentRow && x >= 10 && x <= 71) || (y == 25 && screen.At(x, y).Fg == 14);
      const int bright = BoldGlyph(screen, x, y) ? 8 : 0;
      return reversed ? Shade{0, 7 + bright} : Shade{7 + bright, 0};
    };
    const ConsoleState& screen = want.Screen(step.screen);
    ASSERT_TRUE(BoldGlyph(screen, 65, step.currentRow)) << "a mark letter on the bar";
    if (step.screen == 0)
      WaitForFirstScreen(screen, rule);
    else
      WaitForCells(screen, rule, step.name);
  }
  tmux_->Keys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
}

}  // namespace
}  // namespace terminal_testing
