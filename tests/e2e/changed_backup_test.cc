// Another program changes or replaces the backup after the passes have read it: the rewrite is
// made from exactly the bytes the passes read, or nothing is written and the report says why
// and where the scenario is.
#include <cstdio>
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/console/display.h"
#include "platform/console/transcript.h"
#include "platform/files/sys.h"
#include "platform/run_end.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using testing_support::Call;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Every run starts from these bytes, and the append case also builds its expected backup from
// them. The section [Structures] has to be present, because a run without one ends early and puts
// the scenario back.
const std::string Scenario =
    "[Basic]\r\nPlayer=Blue\r\n\r\n[Structures]\r\n0=Blue,FACT,256,100\r\n1=Red,GUN,256,65\r\n"
    "\r\n[Base]\r\n000=GUN,16777472\r\nCount=1\r\n\r\n[Waypoints]\r\n0=1000\r\n";

class ChangedBackup : public testing_support::ProgramStateTest {
 protected:
  std::string Ini() const { return dir_.File("scen.ini"); }
  // The run renames scen.ini to this name and its passes read it from here, so meddling with this
  // file changes the input under a run in progress.
  std::string Bak() const { return dir_.File("scen.bak"); }

  // Makes one whole run in a fresh folder, with the other program's change made either by
  // whileListed, at the first key read, or by the plan's action, at a chosen system call. Callers
  // pass one of the two, so the change happens once.
  platform::RunEnded Run(const std::string& keys, std::function<void()> whileListed,
                         const testing_support::FaultPlan* plan = nullptr) {
    // The previous case leaves a scen.bak. If it stayed, the run would move it aside as an older
    // backup, and the checks for a folder holding just scen.bak would fail.
    for (const auto& name : dir_.List()) ::unlink(dir_.File(name).c_str());
    WriteFile(Ini(), Scenario);
    testing_support::ResetPlatformState();
    testing_support::TheConsole().UseDisplay(std::make_unique<testing_support::KeyedDisplay>(
        keys, [meddle = std::move(whileListed)](std::size_t read) {
          // Reads count from 0, so the change comes while the list is on screen, after the passes
          // and before the first key takes effect. An empty function, as in the runs driven by a
          // plan, is skipped.
          if (read == 0 && meddle) meddle();
        }));
    if (plan != nullptr) testing_support::TheSystem().SetFaultPlan(*plan);
    driver::Run run{testing_support::TheConsole(), testing_support::TheSystem()};
    const testing_support::SequenceEnd end = testing_support::RunWholeSequence(run, {Ini()});
    // Cleared only after the whole sequence, so the plan is still in force while the run settles
    // its files.
    testing_support::TheSystem().ClearFaultPlan();
    // The whole report goes in the second member and the third stays empty, so the tests can
    // compare Report() with the complete text.
    return {end.ExitCode, end.Report, ""};
  }
};

TEST_F(ChangedBackup, NothingIsWrittenFromABackupChangedAfterItWasRead) {
  const std::string theirs = "[Basic]\r\nPlayer=Blue\r\n; another program's version\r\n";
  struct Case {
    const char* Name;
    std::function<void()> WhileListed;  // or, with a plan, while the new scenario is written
    bool DuringTheWrite;
    std::string Left;  // scen.bak afterwards
  };
  const Case cases[] = {
      {"truncated", [&] { WriteFile(Bak(), ""); }, false, ""},
      {"rewritten in place", [&] { WriteFile(Bak(), theirs); }, false, theirs},
      {"replaced by another file",
       [&] {
         // Renaming over the backup gives its name to a different file, while a handle opened
         // earlier still reads the old bytes. The rename also removes "other", so the folder
         // listing stays the same as in the other cases.
         WriteFile(dir_.File("other"), theirs);
         std::rename(dir_.File("other").c_str(), Bak().c_str());
       },
       false, theirs},
      {"appended to while the new scenario is written",
       [&] { WriteFile(Bak(), Scenario + "[More]\r\n"); }, true, Scenario + "[More]\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The lock file's, then the new scenario's first.
    testing_support::FaultPlan plan{Call::Write, 2, 0, false, c.WhileListed};
    const platform::RunEnded end =
        c.DuringTheWrite ? Run("\r", nullptr, &plan) : Run("\r", c.WhileListed);
    EXPECT_EQ(end.ExitCode, 5) << end.Report();
    const std::string when =
        c.DuringTheWrite ? "while the new scenario was written" : "while the list was shown";
    // Comparing the full text also pins the wording about the backup: it is described as the other
    // program left it, not as the safe scenario.
    EXPECT_EQ(end.Report(), "Fortix: run-time error 5 (file access denied) while reading " + Bak() +
                              ": another program changed it " + when +
                              "\nNothing has been written. Your scenario is " + Bak() +
                              " as the other program left it; rename it to " + Ini() +
                              " to use it again.\n");
    // There is no scen.ini either: the changed backup is not moved back under the scenario's name.
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"scen.bak"}) << "no temporary, no new file";
    EXPECT_EQ(ReadFile(Bak()), c.Left);
  }
}

// Esc, or a missing [Structures], normally ends with exit code 1 and the backup renamed to
// scen.ini. Once the backup has changed, that move would pass off the other program's bytes as the
// untouched scenario, so error 5 is expected instead.
TEST_F(ChangedBackup, AStopThatWouldPutTheScenarioBackReportsAChangeInstead) {
  struct Case {
    const char* Name;
    std::string Keys;
    testing_support::FaultPlan Plan;  // with its action: the other program at work
    std::string When;
    std::string Left;  // scen.bak afterwards
  };
  const Case cases[] = {
      {"Esc after an edit while the list is shown", "\x1b",
       {Call::Any, 0, 0, false, {}}, "while the list was shown", "edited\r\n"},
      // The section is gone because the file was cut, not because the scenario lacks it.
      {"truncated in the first pass", "\r",
       {Call::Read, 1, 0, false, [&] { WriteFile(Bak(), ""); }}, "while it was read", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A plan without an action marks the case whose change is made from the display; there the
    // callback writes Left, the same bytes checked at the end.
    const bool whileListed = !c.Plan.Action;
    const platform::RunEnded end = whileListed ? Run(c.Keys, [&] { WriteFile(Bak(), c.Left); })
                                               : Run(c.Keys, nullptr, &c.Plan);
    EXPECT_EQ(end.ExitCode, 5) << end.Report();
    EXPECT_EQ(end.Report(), "Fortix: run-time error 5 (file access denied) while reading " + Bak() +
                              ": another program changed it " + c.When +
                              "\nNothing has been written. Your scenario is " + Bak() +
                              " as the other program left it; rename it to " + Ini() +
                              " to use it again.\n");
    // An emptied file has no [Structures], so the ordinary message would blame the scenario for
    // what the other program did.
    EXPECT_EQ(TheConsole().TranscriptSinceClear().find("[Structures] section not found"),
              std::string::npos);
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"scen.bak"});
    EXPECT_EQ(ReadFile(Bak()), c.Left);
  }
}

}  // namespace
