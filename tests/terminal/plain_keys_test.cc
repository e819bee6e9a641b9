// Output redirected, keys from the terminal: plain mode, with each key acting as it is pressed.
#include <gtest/gtest.h>

#include <string>

#include "terminal/terminal_fixture.h"
#include "test_support.h"

namespace terminal_testing {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WaitUntil;

// The log has reached the selection screen, which plain mode does not stream.
bool WaitForList(const TempDir& logs) {
  return WaitUntil([&] {
    return testing_support::Exists(logs.File("out.log")) &&
           ReadFile(logs.File("out.log")).find("already in the base section") != std::string::npos;
  });
}

TEST_F(TerminalTest, KeysFromATerminalActWhenOutputIsALog) {
  TempDir logs;
  const std::string keys = Down + " " + Up + Up + PgDn + " \r";
  VirtualRun want = RunVirtually(keys);
  ASSERT_EQ(want.ExitCode, 0);

  Launch launch;
  launch.Redirect = "> '" + logs.File("out.log") + "'";
  Start(launch);
  ASSERT_TRUE(WaitForList(logs));
  tmux_->Keys({"Down", "Space", "Up", "Up", "PageDown", "Space", "Enter"});
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(ReadFile(run_.File("scen.ini")), want.Rewritten);
  EXPECT_NE(ReadFile(logs.File("out.log")).find("Changes have been written"), std::string::npos);
  ExpectTerminalRestored();
}

// A terminal whose Enter sends a line feed (or Ctrl-J typed for it): Enter all the same.
TEST_F(TerminalTest, ALineFeedFromATerminalIsEnter) {
  TempDir logs;
  VirtualRun want = RunVirtually("\r");
  ASSERT_EQ(want.ExitCode, 0);
  Launch launch;
  launch.Redirect = "> '" + logs.File("out.log") + "'";
  Start(launch);
  ASSERT_TRUE(WaitForList(logs));
  tmux_->Keys({"C-j"});
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(ReadFile(run_.File("scen.ini")), want.Rewritten);
  ExpectTerminalRestored();
}

TEST_F(TerminalTest, ALoneEscFromATerminalLeavesAtOnce) {
  TempDir logs;
  Launch launch;
  launch.Redirect = "> '" + logs.File("out.log") + "'";
  Start(launch);
  ASSERT_TRUE(WaitForList(logs));
  tmux_->Keys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
  EXPECT_EQ(ReadFile(run_.File("scen.ini")), Scenario);
  ExpectTerminalRestored();
}

}  // namespace
}  // namespace terminal_testing
