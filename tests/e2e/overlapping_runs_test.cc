// Runs that overlap on one scenario: started together, or one while another shows its list. One
// run per scenario: the other refuses before it touches anything, so the scenario as it was is
// always under its own name or its backup's, every report is true, and nothing is left behind.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "terminal/tmux_session.h"
#include "test_support.h"

namespace {

using testing_support::Exists;
using testing_support::FinishFortix;
using testing_support::ReadFile;
using testing_support::RunFortix;
using testing_support::RunningFortix;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::StartFortix;
using testing_support::TempDir;
using testing_support::WriteFile;

// About a megabyte, so that each run takes a few milliseconds and two runs started together
// overlap in every stage.
std::string Scenario() {
  std::string text =
      "[Basic]\r\nPlayer=GoodGuy\r\n\r\n[Structures]\r\n000=GoodGuy,FACT,256,1234,0,None\r\n"
      "001=BadGuy,WEAP,256,500,0,None\r\n002=BadGuy,GUN,256,65,64,None\r\n\r\n"
      "[Base]\r\n000=WEAP,117453824\r\nCount=1\r\n\r\n[Terrain]\r\n";
  for (int i = 0; text.size() < (1 << 20); ++i)
    text += std::to_string(i) + "=TREE" + std::to_string(i % 17) + ",None\r\n";
  return text;
}

const std::string InUse =
    "is in use by another program or another run of Fortix; nothing has been changed";
// Where flock is refused, the lock file of the run that holds the scenario.
const std::string Locked = "scen.ini is locked: scen.lock exists; nothing has been changed.";

bool Refused(const RunResult& run) {
  return run.Out.find(InUse) != std::string::npos || run.Out.find(Locked) != std::string::npos;
}

// What a run's output and exit code say, checked against what the folder holds afterwards.
void ExpectTrueReport(const RunResult& run, const std::string& folder) {
  EXPECT_EQ(run.Err, "") << "no run-time error in a run that is only overlapped";
  if (run.ExitCode == 0) {
    EXPECT_NE(run.Out.find("A backup can be found as a .BAK file"), std::string::npos);
    EXPECT_TRUE(Exists(folder + "/scen.bak")) << "it said a backup can be found";
  } else {
    ASSERT_EQ(run.ExitCode, 1) << run.Out;
    const bool refused = Refused(run);
    const bool missing = run.Out.find("scen.ini does not exist") != std::string::npos;
    const bool left = run.Out.find("Changes have not been written") != std::string::npos;
    EXPECT_TRUE(refused || missing || left) << "exit " << run.ExitCode << ", output:\n"
                                            << run.Out << "\nerrors:\n" << run.Err;
  }
}

TEST(OverlappingRuns, TwoRunsStartedTogetherNeverLoseTheScenario) {
  const std::string original = Scenario();
  TempDir reference;
  WriteFile(reference.File("scen.ini"), original);
  ASSERT_EQ(RunFortix(reference.Path(), {"scen.ini"}, "\r").ExitCode, 0);
  const std::string rewritten = ReadFile(reference.File("scen.ini"));

  struct Case {
    const char* Name;
    std::string Keys;
    bool OlderBackup;
  };
  const Case cases[] = {
      {"Enter", "\r", false},
      {"Enter, older backup", "\r", true},
      {"Esc", "\x1b", false},
      {"Esc, older backup", "\x1b", true},
  };
  // wine now and then fails to start one of two programs started in the same instant: it ends
  // with exit code 1 and nothing on either stream, which no run of Fortix does (every stop with
  // exit code 1 shows the banner first). Such a round is run again, a few times in all at most.
  auto notStarted = [](const RunResult& r) {
    return testing_support::TestingWindowsBuild() && r.ExitCode == 1 && r.Out.empty() &&
           r.Err.empty();
  };
  // As on NFS without its lock daemon: every flock refused, a lock file in its place.
  struct Variant {
    const char* Name;
    RunOptions Options;
  };
  std::vector<Variant> variants = {{"", {}}};
  if (!testing_support::TestingWindowsBuild() &&
      std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0) {
    RunOptions noLocks;
    const char* asan = std::getenv("ASAN_OPTIONS");
    noLocks.Environment = {std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                           ":detect_leaks=0"};
    noLocks.Wrapper = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=flock:error=ENOLCK"};
    variants.push_back({", flock refused", noLocks});
  }
  int refusals = 0, pairs = 0, startsAgain = 0;
  for (const Variant& variant : variants)
  for (const Case& c : cases) {
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(std::string(c.Name) + variant.Name + ", round " + std::to_string(round));
      TempDir dir;
      WriteFile(dir.File("scen.ini"), original);
      if (c.OlderBackup) WriteFile(dir.File("scen.bak"), "an older backup\r\n");
      RunningFortix a = StartFortix(dir.Path(), {"scen.ini"}, c.Keys, variant.Options);
      RunningFortix b = StartFortix(dir.Path(), {"scen.ini"}, c.Keys, variant.Options);
      const RunResult ra = FinishFortix(a), rb = FinishFortix(b);
      if ((notStarted(ra) || notStarted(rb)) && ++startsAgain <= 5) {
        --round;
        continue;
      }
      ++pairs;
      refusals += Refused(ra) + Refused(rb);

      const bool hasIni = Exists(dir.File("scen.ini")), hasBak = Exists(dir.File("scen.bak"));
      const std::string ini = hasIni ? ReadFile(dir.File("scen.ini")) : "";
      const std::string bak = hasBak ? ReadFile(dir.File("scen.bak")) : "";
      ASSERT_TRUE(hasIni) << "the scenario is not under its own name; backup: " << hasBak;
      if (ini == original) {
        // Nothing written: any backup left is the older one.
        EXPECT_TRUE(!hasBak || (c.OlderBackup && bak == "an older backup\r\n"));
      } else {
        // Rewritten, once or twice in a row: the backup holds the scenario or the first result.
        EXPECT_EQ(ini, rewritten);
        EXPECT_TRUE(bak == original || bak == rewritten);
      }
      std::vector<std::string> want = {"scen.ini"};
      if (hasBak) want.insert(want.begin(), "scen.bak");
      EXPECT_EQ(dir.List(), want) << "something was left behind";
      ExpectTrueReport(ra, dir.Path());
      ExpectTrueReport(rb, dir.Path());
      if (HasFailure()) return;
    }
  }
  std::cout << "[ overlap  ] " << pairs << " pairs of runs, " << refusals
            << " runs refused as in use, " << startsAgain << " rounds run again\n";
}

TEST(OverlappingRuns, ASecondRunWhileTheFirstShowsItsListTouchesNothing) {
  const std::string original = Scenario();
  const std::string edited = "[Basic]\r\nPlayer=GoodGuy\r\n; saved again by the editor\r\n";
  for (const std::string firstKeys : {"\r", "\x1b"}) {
    SCOPED_TRACE(firstKeys == "\r" ? "the first run then takes Enter" : "then Esc");
    TempDir dir;
    WriteFile(dir.File("scen.ini"), original);
    RunOptions open;
    open.KeepInputOpen = true;
    RunningFortix first = StartFortix(dir.Path(), {"scen.ini"}, "", open);
    // Once the scenario is only under its backup name, the first run holds it to its end.
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return Exists(dir.File("scen.bak")) && !Exists(dir.File("scen.ini")); }))
        << "the first run never made its backup";
    // The scenario is missing now: it is the first run's backup, and the second run says so.
    const RunResult meanwhile = RunFortix(dir.Path(), {"scen.ini"}, "\r");
    EXPECT_EQ(meanwhile.ExitCode, 1);
    EXPECT_NE(meanwhile.Out.find("scen.ini " + InUse), std::string::npos) << meanwhile.Out;
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"scen.bak", "scen.lock"}));
    // The map editor saves the scenario again under its name.
    WriteFile(dir.File("scen.ini"), edited);

    const RunResult second = RunFortix(dir.Path(), {"scen.ini"}, "\r");
    EXPECT_EQ(second.ExitCode, 1);
    EXPECT_NE(second.Out.find("scen.bak " + InUse), std::string::npos) << second.Out;
    EXPECT_EQ(ReadFile(dir.File("scen.bak")), original) << "the first run's backup is kept";
    EXPECT_EQ(ReadFile(dir.File("scen.ini")), edited);

    // The first run cannot put its file under the name the editor's file now has.
    testing_support::SendKeys(first, firstKeys, true);
    const RunResult ended = FinishFortix(first);
    EXPECT_EQ(ended.ExitCode, 5) << ended.Err;
    EXPECT_NE(ended.Err.find("while renaming"), std::string::npos) << ended.Err;
    EXPECT_NE(ended.Err.find("Your scenario is safe as scen.bak"), std::string::npos) << ended.Err;
    EXPECT_EQ(ReadFile(dir.File("scen.bak")), original);
    EXPECT_EQ(ReadFile(dir.File("scen.ini")), edited);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"scen.bak", "scen.ini"}));
  }
}

}  // namespace

// Another program removes the backup while the list is shown: the report says it was removed,
// on either way out, and sends the user to no file that is gone.
TEST(OverlappingRuns, ABackupRemovedWhileTheListIsShownIsReportedAsRemoved) {
  for (const std::string keys : {"\r", "\x1b"}) {
    SCOPED_TRACE(keys == "\r" ? "Enter" : "Esc");
    TempDir dir;
    WriteFile(dir.File("scen.ini"), Scenario());
    RunOptions open;
    open.KeepInputOpen = true;
    RunningFortix run = StartFortix(dir.Path(), {"scen.ini"}, "", open);
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return Exists(dir.File("scen.bak")) && !Exists(dir.File("scen.ini")); }));
    ASSERT_EQ(::unlink(dir.File("scen.bak").c_str()), 0);
    testing_support::SendKeys(run, keys, true);
    const RunResult ended = FinishFortix(run);
    EXPECT_EQ(ended.ExitCode, 5) << ended.Err;
    EXPECT_NE(ended.Err.find("while reading scen.bak: another program removed it"),
              std::string::npos)
        << ended.Err;
    EXPECT_NE(ended.Err.find("Nothing has been written. Your scenario was scen.bak, which another "
                             "program has removed or renamed; scen.ini does not exist.\n"),
              std::string::npos)
        << ended.Err;
    EXPECT_EQ(dir.List(), std::vector<std::string>{});
  }
}
