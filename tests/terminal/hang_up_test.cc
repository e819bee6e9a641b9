// The terminal closes while the list is shown: whether the hang-up signal or the failing key
// read comes first, the scenario goes back under its own name every time.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "terminal/terminal_fixture.h"
#include "test_support.h"

namespace terminal_testing {
namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::WaitUntil;

// Gone, or a zombie that no longer runs.
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, name, state;
  if (!(stat >> pidField >> name >> state)) return true;
  return state == "Z";
}

TEST_F(TerminalTest, ClosingTheTerminalPutsTheScenarioBack) {
  struct Case {
    const char* name;
    std::string wrapper;  // what starts Fortix, before its name
  };
  const Case cases[] = {
      {"the hang-up signal", ""},
      // With the signal ignored only the key read finds out, and the run leaves as after Esc.
      {"the hang-up signal ignored", "sh -c 'trap \"\" HUP; exec \"$0\" \"$@\"'"},
  };
  for (const auto& c : cases) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      Launch launch;
      launch.Environment = c.wrapper;
      Start(launch);
      WaitForText("Esc Exit");
      const pid_t pid = FortixPid();
      ASSERT_GT(pid, 0);
      tmux_.reset();  // the terminal goes away with everything in it
      ASSERT_TRUE(WaitUntil([&] { return Ended(pid); })) << "Fortix is still running";
      EXPECT_EQ(ReadFile(run_.File("scen.ini")), Scenario);
      EXPECT_FALSE(Exists(run_.File("scen.bak")));
    }
  }
}

}  // namespace
}  // namespace terminal_testing
