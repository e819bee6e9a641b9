// Every way out of a run in a real terminal leaves the terminal as it was, under the common
// terminal types; terminals that cannot place the cursor get plain mode.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>

#include "terminal/terminal_fixture.h"
#include "test_support.h"

namespace terminal_testing {
namespace {

using testing_support::Exists;
using testing_support::ReadFile;

volatile sig_atomic_t continuesSeen = 0;
void CountContinue(int) { continuesSeen = continuesSeen + 1; }

// The fixture's own guards: a fault in Fortix must fail a test, never end the test run. SIGCONT,
// which a kill(0, ...) would also send to ctest's group, is harmless to every process there.
TEST_F(TerminalTest, TheFixtureFailsInsteadOfSignallingNoProcessOrReadingPastTheScreens) {
  struct sigaction count {}, saved{};
  count.sa_handler = CountContinue;
  sigemptyset(&count.sa_mask);
  ASSERT_EQ(::sigaction(SIGCONT, &count, &saved), 0);
  continuesSeen = 0;
  EXPECT_NONFATAL_FAILURE(SignalFortix(SIGCONT), "no Fortix process");
  ::sigaction(SIGCONT, &saved, nullptr);
  EXPECT_EQ(continuesSeen, 0) << "a signal went to this process's group";

  VirtualRun shortRun;
  shortRun.Before.resize(2);
  EXPECT_THROW(shortRun.Screen(2), std::out_of_range);
  EXPECT_EQ(&shortRun.Screen(1), &shortRun.Before[1]);
}

TEST_F(TerminalTest, EveryWayOutRestoresTheTerminal) {
  enum class How {
    Enter,
    Esc,
    CtrlC,
    Signal,
    BackupInTheWay,
    TooSmall,     // from the start, then Ctrl-C
    TooSmallEsc,  // from the start, then Esc
    Shrunk,       // made too small in the list, then Ctrl-C
    ShrunkEsc,    // made too small in the list, then Esc
    Help,         // fortix --help: printed as it is, the terminal never taken over
  };
  struct Case {
    const char* name;
    std::string term;
    How how;
    int signal;
    int exitCode;
    std::string shown;  // on the screen afterwards
    const char* scenarioAsItWas;  // the file that holds the scenario as it was
  };
  const Case cases[] = {
      {"Enter", "xterm-256color", How::Enter, 0, 0, "Thank you for using Fortix v1.00", "scen.bak"},
      {"Esc", "tmux-256color", How::Esc, 0, 1, "Changes have not been written to the ini-file.",
       "scen.ini"},
      // Every stop before the new scenario is in place puts it back, a crash's too.
      {"Ctrl-C", "screen", How::CtrlC, 0, 255,
       "Your scenario scen.ini is back under its own name, unchanged.", "scen.ini"},
      {"SIGINT", "xterm", How::Signal, SIGINT, 255, "Fortix: stopped by Ctrl-C.", "scen.ini"},
      {"SIGTERM", "linux", How::Signal, SIGTERM, 128 + SIGTERM,
       "Your scenario scen.ini is back under its own name, unchanged.", "scen.ini"},
      {"SIGHUP", "xterm", How::Signal, SIGHUP, 128 + SIGHUP, "Fortix: stopped by SIGHUP",
       "scen.ini"},
      {"crash", "tmux-256color", How::Signal, SIGSEGV, 128 + SIGSEGV, "Fortix: crashed (SIGSEGV).",
       "scen.ini"},
      {"run-time error", "xterm-256color", How::BackupInTheWay, 0, 5, "run-time error 5",
       "scen.ini"},
      // Too small from the start: the run waits before it touches any file.
      {"too small", "screen", How::TooSmall, 0, 255, "Fortix: stopped by Ctrl-C.", "scen.ini"},
      {"too small, Esc", "tmux-256color", How::TooSmallEsc, 0, 1,
       "Changes have not been written to the ini-file.", "scen.ini"},
      // Made too small in the list: Esc there is Esc in the list, Ctrl-C is Ctrl-Break.
      {"made too small, Esc", "xterm-256color", How::ShrunkEsc, 0, 1,
       "Changes have not been written to the ini-file.", "scen.ini"},
      {"made too small, Ctrl-C", "screen", How::Shrunk, 0, 255, "Fortix: stopped by Ctrl-C.",
       "scen.ini"},
      {"Esc on the Linux console", "linux", How::Esc, 0, 1, "Thank you for using Fortix v1.00",
       "scen.ini"},
      // Capabilities with padding ("$<50>" in clear, "$<2>" in sgr0), written after curses has
      // let go and from the signal handler.
      {"Esc on a vt100", "vt100", How::Esc, 0, 1, "Changes have not been written to the ini-file.",
       "scen.ini"},
      {"SIGTERM on a vt102", "vt102", How::Signal, SIGTERM, 128 + SIGTERM,
       "Fortix: stopped by SIGTERM.", "scen.ini"},
      {"--help", "xterm-256color", How::Help, 0, 0, "  -V, --version", "scen.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Launch launch;
    launch.Term = c.term;
    bool tooSmall = c.how == How::TooSmall || c.how == How::TooSmallEsc;
    if (tooSmall) {
      launch.Columns = 60;
      launch.Lines = 20;
    }
    if (c.how == How::Help) launch.Arguments = "--help";
    // A link to nothing: no older backup to delete, yet the name is taken, so the rename fails.
    // Made before the program starts, which would otherwise be faster now and then.
    if (c.how == How::BackupInTheWay) launch.Setup = "ln -s nowhere scen.bak";
    Start(launch);
    if (tooSmall) {
      WaitForText("needs 80 \u00D7 24, have 60 \u00D7 20");
      EXPECT_TRUE(Exists(run_.File("scen.ini")) && !Exists(run_.File("scen.bak")))
          << "a file was touched before the list could be shown";
    } else if (c.how != How::BackupInTheWay && c.how != How::Help) {
      WaitForText("Esc Exit");
    }
    if (c.how == How::Shrunk || c.how == How::ShrunkEsc) {
      tmux_->Resize(60, 20);
      WaitForText("needs 80 \u00D7 24, have 60 \u00D7 20");
    }
    if (tooSmall || c.how == How::Shrunk || c.how == How::ShrunkEsc) {
      WaitForText("Esc leaves without changes, Ctrl-C stops");
      tmux_->Keys({"Space", "Enter", "q"});  // the notice takes none of them
    }
    switch (c.how) {
      case How::Enter:
        tmux_->Keys({"Enter"});
        break;
      case How::Esc:
      case How::TooSmallEsc:
      case How::ShrunkEsc:
        tmux_->Keys({"Escape"});
        break;
      case How::CtrlC:
      case How::TooSmall:
      case How::Shrunk:
        tmux_->Keys({"C-c"});
        break;
      case How::Signal:
        SignalFortix(c.signal);
        break;
      case How::BackupInTheWay:
      case How::Help:
        break;
    }
    EXPECT_EQ(ExitCode(), c.exitCode);
    WaitForText(c.shown);
    // Whether the terminal has an alternate screen or not, what curses drew is gone.
    EXPECT_FALSE(Contains(tmux_->Rows(), "Esc Exit"));
    EXPECT_FALSE(Contains(tmux_->Rows(), "needs 80"));
    EXPECT_FALSE(Contains(tmux_->Rows(), "$<")) << "terminfo padding shown as text";
    EXPECT_EQ(ReadFile(run_.File(c.scenarioAsItWas)), Scenario);
    ExpectTerminalRestored();
  }
}

// Ctrl-C typed in the list puts the scenario back and leaves an older backup as it was: bytes,
// mode and modification time.
TEST_F(TerminalTest, CtrlCLeavesTheOlderBackupAsItWas) {
  Launch launch;
  launch.Setup = "printf 'an older backup' > scen.bak && chmod 604 scen.bak && "
                 "touch -d @946684800 scen.bak";
  Start(launch);
  WaitForText("Esc Exit");
  struct stat before {};
  ASSERT_EQ(::stat(run_.File("scen.bak.fortix-older").c_str(), &before), 0)
      << "the older backup waits aside while the list is shown";
  tmux_->Keys({"C-c"});
  EXPECT_EQ(ExitCode(), 255);
  WaitForText("Your scenario scen.ini is back under its own name, unchanged.");
  EXPECT_EQ(ReadFile(run_.File("scen.ini")), Scenario);
  EXPECT_EQ(ReadFile(run_.File("scen.bak")), "an older backup");
  struct stat after {};
  ASSERT_EQ(::stat(run_.File("scen.bak").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(after.st_mtim.tv_sec, 946684800);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the very file, moved back";
  ExpectTerminalRestored();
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
