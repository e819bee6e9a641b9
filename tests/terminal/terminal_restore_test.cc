// Every way out of a run in a real terminal leaves the terminal as it was, under the common
// terminal types; terminals that cannot place the cursor get plain mode.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "terminal/terminal_fixture.h"
#include "test_support.h"

namespace terminal_testing {
namespace {

using testing_support::ReadFile;

TEST_F(TerminalTest, EveryWayOutRestoresTheTerminal) {
  enum class How { Enter, Esc, CtrlC, Signal, BackupInTheWay, TooSmall };
  struct Case {
    const char* name;
    std::string term;
    How how;
    int signal;
    int exitCode;
    std::string shown;  // on the screen afterwards
  };
  const Case cases[] = {
      {"Enter", "xterm-256color", How::Enter, 0, 0, "Thank you for using Fortix v1.00"},
      {"Esc", "tmux-256color", How::Esc, 0, 1, "Changes have not been written to the ini-file."},
      {"Ctrl-C", "screen", How::CtrlC, 0, 255, "Fortix: stopped by Ctrl-Break."},
      {"SIGINT", "xterm", How::Signal, SIGINT, 255, "Fortix: stopped by Ctrl-Break."},
      {"SIGTERM", "linux", How::Signal, SIGTERM, 128 + SIGTERM,
       "Your scenario is safe as scen.bak; rename it to scen.ini to use it again."},
      {"SIGHUP", "xterm", How::Signal, SIGHUP, 128 + SIGHUP, "Fortix: stopped by SIGHUP"},
      {"crash", "tmux-256color", How::Signal, SIGSEGV, 128 + SIGSEGV, "Fortix: crashed (SIGSEGV)."},
      {"run-time error", "xterm-256color", How::BackupInTheWay, 0, 5, "run-time error 5"},
      {"too small", "screen", How::TooSmall, 0, 255, "Fortix: stopped by Ctrl-Break."},
      {"Esc on the Linux console", "linux", How::Esc, 0, 1, "Thank you for using Fortix v1.00"},
      // Capabilities with padding ("$<50>" in clear, "$<2>" in sgr0), written after curses has
      // let go and from the signal handler.
      {"Esc on a vt100", "vt100", How::Esc, 0, 1, "Changes have not been written to the ini-file."},
      {"SIGTERM on a vt102", "vt102", How::Signal, SIGTERM, 128 + SIGTERM,
       "Fortix: stopped by SIGTERM."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Launch launch;
    launch.Term = c.term;
    if (c.how == How::TooSmall) {
      launch.Columns = 60;
      launch.Lines = 20;
    }
    Start(launch);
    // A folder under the backup's name: the scenario cannot be moved there.
    if (c.how == How::BackupInTheWay) ::mkdir(run_.File("scen.bak").c_str(), 0755);
    if (c.how == How::TooSmall)
      WaitForText("needs 80 \u00D7 24, have 60 \u00D7 20");
    else if (c.how != How::BackupInTheWay)
      WaitForText("Esc Exit");
    switch (c.how) {
      case How::Enter:
        tmux_->Keys({"Enter"});
        break;
      case How::Esc:
        tmux_->Keys({"Escape"});
        break;
      case How::CtrlC:
      case How::TooSmall:
        tmux_->Keys({"C-c"});
        break;
      case How::Signal:
        ::kill(FortixPid(), c.signal);
        break;
      case How::BackupInTheWay:
        break;
    }
    EXPECT_EQ(ExitCode(), c.exitCode);
    WaitForText(c.shown);
    // Whether the terminal has an alternate screen or not, what curses drew is gone.
    EXPECT_FALSE(Contains(tmux_->Rows(), "Esc Exit"));
    EXPECT_FALSE(Contains(tmux_->Rows(), "needs 80"));
    EXPECT_FALSE(Contains(tmux_->Rows(), "$<")) << "terminfo padding shown as text";
    ExpectTerminalRestored();
  }
}

TEST_F(TerminalTest, TerminalsThatCannotPlaceTheCursorGetPlainMode) {
  for (const char* term : {"dumb", "no-such-terminal"}) {
    SCOPED_TRACE(term);
    Launch launch;
    launch.Term = term;
    Start(launch);
    // The console streamed as lines, keys read from the line the user types.
    WaitForText("Found 12 structure(s) not owned by GOODGUY");
    EXPECT_EQ(tmux_->Format("#{alternate_on}"), "0");
    tmux_->Keys({"Escape", "Enter"});
    EXPECT_EQ(ExitCode(), 1);
    WaitForText("Changes have not been written to the ini-file.");
    EXPECT_EQ(ReadFile(run_.File("scen.ini")), Scenario);
  }
}

}  // namespace
}  // namespace terminal_testing
