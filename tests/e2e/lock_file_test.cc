// The lock file beside the scenario that every run makes: where the file system refuses flock
// (made to through the seam, and in the binary through strace), it alone keeps a second run
// away. It exists while a run holds the scenario, goes when the run ends, and one left behind is
// reported and left alone.
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/backup.h"
#include "driver/run.h"
#include "platform/console/display.h"
#include "platform/console/transcript.h"
#include "platform/files/lock_file.h"
#include "platform/files/sys.h"
#include "platform/run_end.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::WriteFile;

const std::string Scenario =
    "[Basic]\r\nPlayer=Blue\r\n\r\n[Structures]\r\n0=Blue,FACT,256,100\r\n1=Red,GUN,256,65\r\n"
    "\r\n[Base]\r\n000=GUN,16777472\r\nCount=1\r\n";

bool StraceCanTrace() { return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }

// The binary with every flock refused, as on NFS without its lock daemon.
RunResult RunWithoutLocks(const std::string& folder, const std::string& keys) {
  testing_support::RunOptions options;
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.Environment = {std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                         ":detect_leaks=0"};
  options.Wrapper = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=flock:error=ENOLCK"};
  return testing_support::RunFortixWith(folder, {"scen.ini"}, keys, options);
}

std::string Refusal(const std::string& ini, const std::string& lock) {
  return ini + " is locked: " + lock + " exists; nothing has been changed.\n" +
         "Another run of Fortix is working on it, or one that was killed left it behind.\n" +
         "If no run of Fortix is going on, delete " + lock + " and start again.\n";
}

class LockFile : public testing_support::ProgramStateTest {
 protected:
  std::string Ini() const { return dir_.File("scen.ini"); }
  std::string Lock() const { return dir_.File("scen.lock"); }

  // A whole run with locks refused, ended as the program ends it.
  platform::RunEnded Run(const std::string& keys, std::function<void()> whileListed = {}) {
    testing_support::ResetPlatformState();
    testing_support::TheConsole().UseDisplay(std::make_unique<testing_support::KeyedDisplay>(
        keys, [&](std::size_t read) {
          if (read == 0 && whileListed) whileListed();
        }));
    testing_support::TheSystem().RefuseLocks(true);
    driver::Run run{testing_support::TheConsole(), testing_support::TheSystem()};
    const testing_support::SequenceEnd end = testing_support::RunWholeSequence(run, {Ini()});
    testing_support::TheSystem().ClearFaultPlan();
    return {end.ExitCode, end.Report, ""};
  }
};

TEST_F(LockFile, ASecondRunIsKeptAwayWhileTheFirstHoldsTheScenario) {
  const bool strace = StraceCanTrace();
  const std::string edited = "[Basic]\r\nPlayer=Blue\r\n; saved again by the editor\r\n";
  for (const std::string keys : {"\r", "\x1b"}) {
    SCOPED_TRACE(keys == "\r" ? "the first run then takes Enter" : "then Esc");
    for (const auto& name : dir_.List()) ::unlink(dir_.File(name).c_str());
    WriteFile(Ini(), Scenario);
    bool lockWhileListed = false;
    RunResult second;
    const platform::RunEnded end = Run(keys, [&] {
      lockWhileListed = Exists(Lock());
      // The map editor saves the scenario again under its name, and a second run starts on it:
      // its "older backup" is the first run's only copy.
      WriteFile(Ini(), edited);
      if (strace) second = RunWithoutLocks(dir_.Path(), "\r");
    });
    EXPECT_TRUE(lockWhileListed);
    if (strace) {
      EXPECT_EQ(second.ExitCode, 1) << second.Err;
      EXPECT_NE(second.Out.find(Refusal("scen.ini", "scen.lock")), std::string::npos)
          << second.Out;
    }
    // The first run cannot put its file under the name the editor's file now has; its lock file
    // goes with its end.
    EXPECT_EQ(end.ExitCode, 5) << end.Report();
    EXPECT_EQ(ReadFile(dir_.File("scen.bak")), Scenario);
    EXPECT_EQ(ReadFile(Ini()), edited);
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{"scen.bak", "scen.ini"}));
  }
  if (!strace) GTEST_SKIP() << "strace is missing: the second run was not made";
}

TEST_F(LockFile, TheLockFileIsThereWhileTheRunHoldsTheScenarioAndGoesWithIt) {
  for (const std::string keys : {"\r", "\x1b"}) {
    SCOPED_TRACE(keys == "\r" ? "Enter" : "Esc");
    for (const auto& name : dir_.List()) ::unlink(dir_.File(name).c_str());
    WriteFile(Ini(), Scenario);
    bool lockWhileListed = false;
    const platform::RunEnded end = Run(keys, [&] { lockWhileListed = Exists(Lock()); });
    EXPECT_EQ(end.ExitCode, keys == "\r" ? 0 : 1) << end.Report();
    EXPECT_TRUE(lockWhileListed);
    const std::vector<std::string> left =
        keys == "\r" ? std::vector<std::string>{"scen.bak", "scen.ini"}
                     : std::vector<std::string>{"scen.ini"};
    EXPECT_EQ(dir_.List(), left);
  }
}

TEST_F(LockFile, ALockFileLeftBehindIsReportedAndLeftAlone) {
  WriteFile(Ini(), Scenario);
  WriteFile(dir_.File("scen.bak"), "an older backup\r\n");
  WriteFile(Lock(), "");
  const platform::RunEnded end = Run("\r");
  EXPECT_EQ(end.ExitCode, 1);
  EXPECT_EQ(end.Report(), "");
  EXPECT_NE(TheConsole().TranscriptSinceClear().find(Refusal(Ini(), Lock())), std::string::npos)
      << TheConsole().TranscriptSinceClear();
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{"scen.bak", "scen.ini", "scen.lock"}));
  EXPECT_EQ(ReadFile(Ini()), Scenario);
  EXPECT_EQ(ReadFile(dir_.File("scen.bak")), "an older backup\r\n");
}

// The longest name the folder takes: its backup fits, its lock file is one byte too long. Where
// the scenario's own lock holds, the run goes on without the lock file, an older backup aside
// under a name cut to fit; where a lock file must stand in for it, the name is refused before
// anything is touched.
TEST_F(LockFile, ANameTooLongForItsLockFileWorksOnlyWhereTheLockHolds) {
  const std::string stem(251, 'x');
  const std::string ini = dir_.File(stem + ".ini"), bak = dir_.File(stem + ".bak");
  for (const bool locksRefused : {false, true}) {
    SCOPED_TRACE(locksRefused ? "flock refused" : "flock holds");
    for (const auto& name : dir_.List()) ::unlink(dir_.File(name).c_str());
    WriteFile(ini, Scenario);
    WriteFile(bak, "an older backup\r\n");
    testing_support::ResetPlatformState();
    testing_support::TheConsole().UseDisplay(platform::MakeScriptedDisplay("\x1b"));
    testing_support::TheSystem().RefuseLocks(locksRefused);
    driver::Run run{testing_support::TheConsole(), testing_support::TheSystem()};
    const testing_support::SequenceEnd end = testing_support::RunWholeSequence(run, {ini});
    testing_support::TheSystem().RefuseLocks(false);
    EXPECT_EQ(end.ExitCode, 1);
    EXPECT_EQ(end.Report, "");
    const std::string said = TheConsole().TranscriptSinceClear();
    const std::string refusal =
        ini + " cannot be rewritten: its name is too long for a lock file beside it\n";
    EXPECT_EQ(said.find(refusal) != std::string::npos, locksRefused) << said;
    EXPECT_EQ(said.find("Changes have not been written") != std::string::npos, !locksRefused)
        << said;
    EXPECT_EQ(ReadFile(ini), Scenario);
    EXPECT_EQ(ReadFile(bak), "an older backup\r\n");
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{stem + ".bak", stem + ".ini"}));
  }
}

TEST(LockFileName, IsTheBackupsWithLockForBak) {
  EXPECT_EQ(driver::LockNameFor("scen.ini"), "scen.lock");
  EXPECT_EQ(driver::LockNameFor("maps.ini/ab.ini"), "maps.ini/ab.lock");
  // Two scenarios that share a backup share the lock file.
  EXPECT_EQ(driver::LockNameFor("a.ini1234"), driver::LockNameFor("a.ini5678"));
  EXPECT_EQ(driver::BackupNameFor("a.ini1234"), driver::BackupNameFor("a.ini5678"));
}

TEST(OlderBackupName, IsTheBackupsWithFortixOlderCutToFit) {
  EXPECT_EQ(driver::OlderBackupNameFor("scen.ini"), "scen.bak.fortix-older");
  EXPECT_EQ(driver::OlderBackupNameFor("maps.ini/ab.ini"), "maps.ini/ab.bak.fortix-older");
  // The backup's own name of 255 bytes is cut, never inside a character.
  const std::string stem = std::string(241, 'x') + "\xC3\xA9\xC3\xA9" + std::string(6, 'y');
  EXPECT_EQ(driver::OlderBackupNameFor("d/" + stem + ".ini"),
            "d/" + std::string(241, 'x') + ".fortix-older");
}

}  // namespace
