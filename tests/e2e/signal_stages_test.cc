// A signal at every stage of a run, in a child process that runs the whole sequence with the
// real handlers: a request to stop or a crash before the new scenario is in place puts the
// scenario and the older backup back as they were, one after it leaves the new scenario and
// the scenario as it was in the backup; the temporary never stays, and the last line of the
// report matches the disk.
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/console/display.h"
#include "platform/fatal_signals.h"
#include "platform/files/sys.h"
#include "platform/run_end.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using testing_support::Call;
using testing_support::ChildEnd;
using testing_support::KeyedDisplay;
using testing_support::ReadFile;
using testing_support::RunInChild;
using testing_support::WriteFile;

const std::string Scenario =
    "[Basic]\r\nPlayer=Blue\r\n\r\n[Structures]\r\n0=Blue,FACT,256,100\r\n1=Red,GUN,256,65\r\n"
    "\r\n[Base]\r\n000=GUN,16777472\r\nCount=1\r\n\r\n[Waypoints]\r\n0=1000\r\n";
const std::string OlderBackup = "an older backup\r\n";

class SignalStages : public testing_support::ProgramStateTest {
 protected:
  std::string Ini() const { return dir_.File("scen.ini"); }
  std::string Bak() const { return dir_.File("scen.bak"); }
  std::string Older() const { return dir_.File("scen.bak.fortix-older"); }

  // The whole run with Enter in a child; `signal` is raised at call `at` of kind `kind`, or at
  // the first key read when `kind` is Call::Any.
  ChildEnd Run(int signal, Call kind, long at, bool refuseLocks = false) {
    for (const auto& name : dir_.List()) ::unlink(dir_.File(name).c_str());
    WriteFile(Ini(), Scenario);
    WriteFile(Bak(), OlderBackup);
    return RunInChild([&] {
      testing_support::ResetPlatformState();
      const bool atKey = kind == Call::Any;
      TheConsole().UseDisplay(std::make_unique<KeyedDisplay>("\r", [=](std::size_t) {
        if (atKey) ::raise(signal);
      }));
      platform::InstallFatalSignalHandlers();
      // Held by a lock file instead, which the handler removes too.
      testing_support::TheSystem().RefuseLocks(refuseLocks);
      if (!atKey) testing_support::TheSystem().SetFaultPlan({kind, at, 0, false, [signal] { ::raise(signal); }});
      driver::Run run{testing_support::TheConsole(), testing_support::TheSystem()};
      ::_exit(testing_support::RunWholeSequence(run, {Ini()}).ExitCode);
    });
  }
};

TEST_F(SignalStages, EveryStageLeavesTheScenarioWhereTheReportSays) {
  // The new scenario, from a run without a signal.
  const ChildEnd clean = Run(0, Call::Any, 0);
  ASSERT_EQ(clean.ExitCode, 0) << clean.Err;
  const std::string rewritten = ReadFile(Ini());

  enum class Left { Untouched, Back, Rewritten };
  struct Case {
    const char* Stage;
    int Signal;
    Call Kind;  // Call::Any: at the first key read
    long At;
    std::string Message;
    Left Where;
  };
  const std::string back = "Your scenario " + Ini() + " is back under its own name, unchanged.\n";
  const std::string placed =
      "The new scenario is " + Ini() + "; the old one is kept as " + Bak() + ".\n";
  // Renames: the older backup aside, the scenario to its backup, the new one into place; each
  // followed by the folder's flush. The first write is the lock file's.
  const Case cases[] = {
      {"before the backup is made", SIGTERM, Call::Lock, 1, "Fortix: stopped by SIGTERM.\n",
       Left::Untouched},
      // Held back until the rename is done and noted: then the older backup goes back.
      {"at the older backup's move aside", SIGTERM, Call::Rename, 1,
       "Fortix: stopped by SIGTERM.\n", Left::Untouched},
      {"after the older backup's move, before its folder is flushed", SIGQUIT, Call::OpenDir, 1,
       "Fortix: stopped by SIGQUIT.\n", Left::Untouched},
      {"at the rename to the backup", SIGTERM, Call::Rename, 2, "Fortix: stopped by SIGTERM.\n",
       Left::Back},
      {"after the rename to the backup, before its folder is flushed", SIGTERM, Call::OpenDir, 2,
       "Fortix: stopped by SIGTERM.\n", Left::Back},
      {"in the passes", SIGUSR1, Call::Read, 1, "Fortix: stopped by SIGUSR1.\n", Left::Back},
      {"while the list is shown", SIGHUP, Call::Any, 0,
       "Fortix: stopped by SIGHUP (the terminal went away).\n", Left::Back},
      {"a real-time signal while the list is shown", SIGRTMIN + 1, Call::Any, 0,
       "Fortix: stopped by a real-time signal.\n", Left::Back},
      {"the last real-time signal while the list is shown", SIGRTMAX, Call::Any, 0,
       "Fortix: stopped by a real-time signal.\n", Left::Back},
      {"a crash while the list is shown", SIGSEGV, Call::Any, 0, "Fortix: crashed (SIGSEGV).\n",
       Left::Back},
      {"a crash in the passes", SIGBUS, Call::Read, 1, "Fortix: crashed (SIGBUS).\n", Left::Back},
      {"while the new scenario is written", SIGALRM, Call::Write, 2,
       "Fortix: stopped by SIGALRM.\n", Left::Back},
      {"at the rename into place", SIGTERM, Call::Rename, 3, "Fortix: stopped by SIGTERM.\n",
       Left::Rewritten},
      {"after placing, before the folder is flushed", SIGXCPU, Call::OpenDir, 3,
       "Fortix: stopped by SIGXCPU (the CPU time limit).\n", Left::Rewritten},
  };
  for (const bool refuseLocks : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Stage) + (refuseLocks ? ", held by a lock file" : ""));
    const ChildEnd end = Run(c.Signal, c.Kind, c.At, refuseLocks);
    EXPECT_EQ(end.Signal, c.Signal) << "the run ends as the signal would: " << end.ExitCode;
    switch (c.Where) {
      case Left::Untouched:
        EXPECT_EQ(end.Err, c.Message + "Your scenario " + Ini() + " has not been changed.\n");
        break;
      case Left::Back:
        EXPECT_EQ(end.Err, c.Message + back);
        break;
      case Left::Rewritten:
        EXPECT_EQ(end.Err, c.Message + placed);
        break;
    }
    // The older backup back where it was, or gone once the new scenario is in place, which
    // leaves one generation.
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{"scen.bak", "scen.ini"}));
    EXPECT_EQ(ReadFile(Ini()), c.Where == Left::Rewritten ? rewritten : Scenario);
    EXPECT_EQ(ReadFile(Bak()), c.Where == Left::Rewritten ? Scenario : OlderBackup);
  }
}

// A run stopped by SIGTERM while the list is shown, right after another program did `meddle`.
ChildEnd StoppedAfter(const std::string& ini, const std::function<void()>& meddle) {
  return RunInChild([&] {
    testing_support::ResetPlatformState();
    testing_support::TheConsole().UseDisplay(std::make_unique<KeyedDisplay>("\x1b", [&](std::size_t) {
      meddle();
      ::raise(SIGTERM);
    }));
    platform::InstallFatalSignalHandlers();
    driver::Run run{testing_support::TheConsole(), testing_support::TheSystem()};
    testing_support::RunWholeSequence(run, {ini});
  });
}

// The backup's name is then still the scenario's: the older backup waits aside, and the report
// says where.
std::string OlderKept(const std::string& older, const std::string& bak) {
  return "Your older backup is kept as " + older + "; rename it back to " + bak +
         " once that name is free.\n";
}

TEST_F(SignalStages, NothingElseUnderTheNameIsReplacedByTheWayBack) {
  WriteFile(Ini(), Scenario);
  WriteFile(Bak(), OlderBackup);
  // Another program makes a file under the scenario's name.
  const ChildEnd end = StoppedAfter(Ini(), [&] { WriteFile(Ini(), "theirs"); });
  EXPECT_EQ(end.Signal, SIGTERM);
  EXPECT_EQ(end.Err, "Fortix: stopped by SIGTERM.\nYour scenario is safe as " + Bak() +
                         "; rename it to " + Ini() + " to use it again.\n" +
                         OlderKept(Older(), Bak()));
  EXPECT_EQ(ReadFile(Ini()), "theirs");
  EXPECT_EQ(ReadFile(Bak()), Scenario);
  EXPECT_EQ(ReadFile(Older()), OlderBackup);
}

TEST_F(SignalStages, ABackupChangedMeanwhileIsNotPutBackByTheHandler) {
  WriteFile(Ini(), Scenario);
  WriteFile(Bak(), OlderBackup);
  // Another program rewrites the backup.
  const ChildEnd end = StoppedAfter(Ini(), [&] { WriteFile(Bak(), "theirs"); });
  EXPECT_EQ(end.Signal, SIGTERM);
  EXPECT_EQ(end.Err, "Fortix: stopped by SIGTERM.\nNothing has been written. Your scenario is " +
                         Bak() + " as the other program left it; rename it to " + Ini() +
                         " to use it again.\n" + OlderKept(Older(), Bak()));
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{"scen.bak", "scen.bak.fortix-older"}));
  EXPECT_EQ(ReadFile(Bak()), "theirs");
  EXPECT_EQ(ReadFile(Older()), OlderBackup);
}

}  // namespace
