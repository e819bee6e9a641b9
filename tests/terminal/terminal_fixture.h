// The fixture of the real-terminal tests: the built binary runs on one scenario in a tmux pane,
// and the same scenario and keys run in-process give the virtual screens the pane must show.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "terminal/tmux_session.h"
#include "test_support.h"

namespace terminal_testing {

// Fourteen structures, twelve of them the enemy's, so the list pages; cell 650 is in [Base].
extern const std::string Scenario;

// DOS key codes of the keys that the tests send with tmux.
extern const std::string Up, Down, PgUp, PgDn;

// The rows of the console as text, trailing blanks removed; Narrow: in ASCII.
std::vector<std::string> TextRows(const platform::ConsoleState& console);
std::vector<std::string> TextRowsNarrow(const platform::ConsoleState& console);
bool Contains(const std::vector<std::string>& rows, const std::string& text);

struct VirtualRun {
  std::vector<platform::ConsoleState> Before;  // Before[n]: the screen once n key codes are read
  // Before[n], checked: a run that read fewer keys fails the test instead of crashing it.
  const platform::ConsoleState& Screen(std::size_t n) const;
  platform::ConsoleState Final;
  int ExitCode = 0;
  std::string Rewritten;  // the scenario file afterwards
};

struct Launch {
  std::string Term = "tmux-256color";
  std::string Locale = "C.UTF-8";
  std::string Environment;  // more NAME=value words
  int Columns = 80, Lines = 25;
  std::string Redirect;  // shell redirections after the command, e.g. "> ../out.log"
  std::string Arguments = "scen.ini";  // shell words
  std::string Setup;  // shell commands run in the folder before the program starts
};

class TerminalTest : public testing_support::ProgramStateTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The scenario and `keys` in-process, with the virtual console only.
  VirtualRun RunVirtually(const std::string& keys);

  // Starts Fortix on the scenario in a pane, through a script that records the terminal mode
  // before and after and the exit code, and then keeps the pane open. A running pane is ended
  // first, and the folder emptied.
  void Start(const Launch& launch = {});
  // The same with other shell words for the program; with `ownJob` it runs as a job of its own
  // (set -m), so that a Ctrl-C on the terminal reaches only it.
  void StartProgram(const Launch& launch, const std::string& program, bool ownJob);

  void WaitForScreen(const std::vector<std::string>& want, const char* what);
  void WaitForText(const std::string& text);
  int ExitCode();  // waits for the end
  pid_t FortixPid();  // 0 when there is none
  // Sends `signal` to the Fortix of the pane. Without one, the test fails and nothing is
  // signalled: kill() with 0 or less would reach this process's whole group, ctest's too.
  void SignalFortix(int signal);
  // The terminal is as it was before Fortix started, and no stray file is left.
  void ExpectTerminalRestored();

  testing_support::TempDir run_;  // where the terminal run works; dir_ is the in-process run's
  std::unique_ptr<testing_support::TmuxSession> tmux_;
};

}  // namespace terminal_testing
