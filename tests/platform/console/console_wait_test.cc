/*
 * Runs hand-built ConsoleFacts through ShouldWaitBeforeClosing, which decides whether the program
 * waits before its console closes, so no real console is needed. The rows differ from the waiting
 * ones in one fact or more, down to the false answer.
 */
#include "platform/console/console_wait.h"

#include <gtest/gtest.h>

namespace {

using platform::ConsoleFacts;

TEST(ConsoleWait, OnlyAConsoleOfItsOwnThatAWindowsProgramOpenedWaits) {
  struct Case {
    const char* name;
    // Filled by position, so the rows depend on the order of the members. The number is the
    // process count: only 1 waits, while 2 (shared) and 0 (unknown) do not.
    ConsoleFacts facts;
    bool wait;
  };
  const Case cases[] = {
      {"double-click, a dropped file, Open with", {true, 1, true, "explorer.exe"}, true},
      {"started by another Windows program into a new console", {true, 1, true, "editor.exe"},
       true},
      {"from cmd or PowerShell: the shell shares the console", {true, 2, true, "cmd.exe"}, false},
      {"a shell that has since ended", {true, 2, false, ""}, false},
      {"under wine from a Unix shell or a tmux pane: no Windows parent", {true, 1, false, ""},
       false},
      {"output redirected", {false, 1, true, "explorer.exe"}, false},
      {"no console at all", {false, 0, false, ""}, false},
      // The count could not be had: the console may well be shared.
      {"no process count", {true, 0, true, "explorer.exe"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::ShouldWaitBeforeClosing(c.facts), c.wait);
  }
}

}  // namespace
