// The older backup, the one a run finds under the backup name: every end that places no new
// scenario leaves it as it was, bytes, mode and modification time; only a rewrite in place
// replaces it. And what a run killed outright leaves (the scenario as its backup, the older
// backup aside, the lock file) is found by the next run, on this scenario or on another that
// shares the backup name, told in plain words and never deleted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "terminal/tmux_session.h"
#include "test_support.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunFortix;
using testing_support::RunFortixWith;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string Scenario =
    "[Basic]\r\nPlayer=Blue\r\n\r\n[Structures]\r\n0=Blue,FACT,256,100\r\n1=Red,GUN,256,65\r\n"
    "\r\n[Base]\r\n000=GUN,16777472\r\nCount=1\r\n";
const std::string NoEnemy = "[Basic]\r\nPlayer=Blue\r\n[Structures]\r\n0=Blue,FACT,256,100\r\n";
const std::string NoStructures = "[Basic]\r\nPlayer=Blue\r\n";

// A file as it stands: what an end that writes nothing must leave unchanged.
struct Kept {
  std::string Bytes;
  mode_t Mode = 0;
  timespec Modified{};
  bool operator==(const Kept& o) const {
    return Bytes == o.Bytes && Mode == o.Mode && Modified.tv_sec == o.Modified.tv_sec &&
           Modified.tv_nsec == o.Modified.tv_nsec;
  }
};

Kept KeptOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {ReadFile(path), st.st_mode & 07777, st.st_mtim};
}

// A run that is stopped from outside once the scenario is only under its backup name, by
// `times` signals sent as fast as they go: a closing terminal sends its hang-up signal more than
// once, and the second must not cut the first one's handler short.
RunResult StoppedInTheList(const TempDir& dir, const std::string& name, int signal,
                           int times = 1) {
  RunOptions open;
  open.KeepInputOpen = true;
  testing_support::RunningFortix run = testing_support::StartFortix(dir.Path(), {name}, "", open);
  EXPECT_TRUE(testing_support::WaitUntil([&] { return !Exists(dir.File(name)); }))
      << "the run never moved the scenario";
  for (int i = 0; i < times && ::kill(run.Pid, signal) == 0; ++i) {
  }
  return testing_support::FinishFortix(run);
}

TEST(OlderBackup, EveryEndThatPlacesNoNewScenarioLeavesItAsItWas) {
  struct Case {
    const char* Name;
    const std::string* Text;  // the scenario of this run
    std::string Keys;
    int Signal;  // sent while the list is shown, or 0
    long FileSizeLimit;
    int ExitCode;
    int Times = 1;  // how many signals are sent
  };
  const Case cases[] = {
      {"Esc", &Scenario, " \x1b", 0, -1, 1},
      {"end of input", &Scenario, " ", 0, -1, 1},
      {"an empty list", &NoEnemy, "\r", 0, -1, 1},
      {"no [Structures]", &NoStructures, "\r", 0, -1, 1},
      {"a failed write", &Scenario, "\r", 0, 64, 101},
      {"Ctrl-C", &Scenario, "", SIGINT, -1, 255},
      {"SIGTERM", &Scenario, "", SIGTERM, -1, 128 + SIGTERM},
      {"a crash", &Scenario, "", SIGSEGV, -1, 128 + SIGSEGV},
      {"SIGHUP again and again", &Scenario, "", SIGHUP, -1, 128 + SIGHUP, 20000},
      {"SIGTERM again and again", &Scenario, "", SIGTERM, -1, 128 + SIGTERM, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (testing_support::TestingWindowsBuild() && (c.Signal != 0 || c.FileSizeLimit >= 0)) continue;
    TempDir dir;
    // The backup a first run with Enter made, with a mode and a time of its own.
    WriteFile(dir.File("scen.ini"), *c.Text);
    ASSERT_EQ(RunFortix(dir.Path(), {"scen.ini"}, "\r").ExitCode, c.Text == &Scenario ? 0 : 1);
    if (!Exists(dir.File("scen.bak"))) WriteFile(dir.File("scen.bak"), "an older backup\r\n");
    ::chmod(dir.File("scen.bak").c_str(), 0604);
    const timespec past[2] = {{946684800, 0}, {946684800, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.File("scen.bak").c_str(), past, 0), 0);
    const Kept ini = KeptOf(dir.File("scen.ini")), bak = KeptOf(dir.File("scen.bak"));

    RunResult run;
    if (c.Signal != 0) {
      run = StoppedInTheList(dir, "scen.ini", c.Signal, c.Times);
    } else {
      RunOptions options;
      options.FileSizeLimit = c.FileSizeLimit;
      run = RunFortixWith(dir.Path(), {"scen.ini"}, c.Keys, options);
    }
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"scen.bak", "scen.ini"}));
    EXPECT_EQ(ReadFile(dir.File("scen.ini")), ini.Bytes);
    EXPECT_TRUE(KeptOf(dir.File("scen.bak")) == bak) << "the older backup changed";
    if (c.ExitCode != 1) {
      EXPECT_NE(run.Err.find("Your scenario scen.ini is back under its own name, unchanged.\n"),
                std::string::npos)
          << run.Err;
    }
  }
}

// Two scenarios with one backup name: map1.ini and map1.INI keep map1.bak, a.ini1234 and
// a.ini5678 keep a.ini.bak. A run on the first stopped in its list; then a run on the second.
TEST(OlderBackup, AScenarioUnderASharedBackupNameIsNeverLost) {
  if (testing_support::TestingWindowsBuild())
    GTEST_SKIP() << "the stops are POSIX signals; wine ends fortix.exe without its handlers";
  struct Names {
    const char* First;
    const char* Second;
    const char* Backup;
    const char* Lock;
  };
  const Names pairs[] = {{"map1.ini", "map1.INI", "map1.bak", "map1.lock"},
                         {"a.ini1234", "a.ini5678", "a.ini.bak", "a.ini.lock"}};
  const std::string second = "; the second scenario\r\n" + Scenario;
  for (const Names& names : pairs)
  for (const int signal : {SIGINT, SIGSEGV, SIGKILL})
  for (const bool older : {false, true}) {
    SCOPED_TRACE(std::string(names.First) + ", signal " + std::to_string(signal) +
                 (older ? ", with an older backup" : ""));
    TempDir dir;
    WriteFile(dir.File(names.First), Scenario);
    WriteFile(dir.File(names.Second), second);
    if (older) WriteFile(dir.File(names.Backup), "an older backup\r\n");
    StoppedInTheList(dir, names.First, signal);
    std::map<std::string, std::string> left;
    for (const auto& name : dir.List()) left[name] = ReadFile(dir.File(name));

    const RunResult next = RunFortix(dir.Path(), {names.Second}, "\r");
    if (signal != SIGKILL) {
      // Stopped by a handler: everything was put back, and the next run may go on.
      EXPECT_EQ(left[names.First], Scenario);
      EXPECT_EQ(next.ExitCode, 0) << next.Out;
      EXPECT_EQ(ReadFile(dir.File(names.First)), Scenario);
      EXPECT_EQ(ReadFile(dir.File(names.Backup)), second);
      continue;
    }
    // Killed outright: the first scenario is only its backup now, and the lock file says whose.
    EXPECT_EQ(left[names.Backup], Scenario);
    EXPECT_EQ(next.ExitCode, 1) << next.Out;
    const std::string first = names.First, bak = names.Backup;
    EXPECT_NE(next.Out.find(std::string(names.Second) + " is locked: " + names.Lock +
                            " exists; nothing has been changed.\n"),
              std::string::npos)
        << next.Out;
    EXPECT_NE(next.Out.find("If it was killed: " + first + " does not exist, and " + bak +
                            " is probably it; rename " + bak + " to " + first + " to use it.\n"),
              std::string::npos)
        << next.Out;
    if (older) {
      EXPECT_NE(next.Out.find("If it was killed: " + bak + ".fortix-older is the older backup it "
                              "moved aside; rename it back to " + bak +
                              " once that name is free, or delete it.\n"),
                std::string::npos)
          << next.Out;
    }
    std::map<std::string, std::string> after;
    for (const auto& name : dir.List()) after[name] = ReadFile(dir.File(name));
    EXPECT_EQ(after, left) << "the refusing run changed something";
  }
}

class LeftBehind : public testing_support::ProgramStateTest {
 protected:
  // An in-process run with Enter; its exit code, what it said, and that it changed nothing.
  int Run(const std::string& name, std::string& said) {
    std::map<std::string, std::string> before;
    for (const auto& file : dir_.List()) before[file] = ReadFile(dir_.File(file));
    testing_support::ResetPlatformState();
    testing_support::TheConsole().UseDisplay(platform::MakeScriptedDisplay("\r"));
    driver::Run run{testing_support::TheConsole(), testing_support::TheSystem()};
    const testing_support::SequenceEnd end =
        testing_support::RunWholeSequence(run, {dir_.File(name)});
    EXPECT_EQ(end.Report, "");
    said = testing_support::TheConsole().TranscriptSinceClear();
    std::map<std::string, std::string> after;
    for (const auto& file : dir_.List()) after[file] = ReadFile(dir_.File(file));
    EXPECT_EQ(after, before) << "a refusal changed something";
    return end.ExitCode;
  }
};

// What a run killed outright left, in each state it can leave it, as the next run tells it.
TEST_F(LeftBehind, EveryFileIsNamedWithWhatToDo) {
  const std::string ini = dir_.File("scen.ini"), bak = dir_.File("scen.bak");
  const std::string older = dir_.File("scen.bak.fortix-older"), lock = dir_.File("scen.lock");
  struct Case {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files;
    std::string Said;
  };
  const std::string lockedHead = ini + " is locked: " + lock +
                                 " exists; nothing has been changed.\nAnother run of Fortix is "
                                 "working on it, or one that was killed left it behind.\n";
  const std::string lockedTail =
      "If no run of Fortix is going on, delete " + lock + " and start again.\n";
  const Case cases[] = {
      {"killed after the scenario's move",
       {{"scen.bak", Scenario}},
       ini + " does not exist\n" + bak +
           " exists: it may be this scenario, left by a run that was stopped; rename it to " +
           ini + " to use it\n"},
      {"killed with the older backup aside too",
       {{"scen.bak", Scenario}, {"scen.bak.fortix-older", "older"}, {"scen.lock", "scen.ini"}},
       ini + " does not exist\n" + bak +
           " exists: it may be this scenario, left by a run that was stopped; rename it to " +
           ini + " to use it\n" + older +
           " exists: it may be an older backup that such a run moved aside; rename it back to " +
           bak + " once that name is free\n" + lock +
           " exists: the lock file of a run of Fortix that is going on or was stopped; delete it "
           "once none is going on\n"},
      {"killed before the scenario's move",
       {{"scen.ini", Scenario}, {"scen.bak.fortix-older", "older"}, {"scen.lock", "scen.ini"}},
       lockedHead + "If it was killed: " + older +
           " is the older backup it moved aside; rename it back to " + bak +
           " once that name is free, or delete it.\n" + lockedTail},
      {"a run on another scenario with the same backup",
       {{"scen.ini", Scenario}, {"scen.bak", "theirs"}, {"scen.lock", "scen.INI"}},
       lockedHead + "If it was killed: " + dir_.File("scen.INI") + " does not exist, and " + bak +
           " is probably it; rename " + bak + " to " + dir_.File("scen.INI") + " to use it.\n" +
           lockedTail},
      {"a lock file of an earlier version, empty", {{"scen.ini", Scenario}, {"scen.lock", ""}},
       lockedHead + lockedTail},
      {"the older backup aside, its lock file deleted",
       {{"scen.ini", Scenario}, {"scen.bak", "newer"}, {"scen.bak.fortix-older", "older"}},
       ini + " cannot be rewritten now: " + older +
           " exists, an older backup that a run of Fortix moved aside and did not put back; "
           "nothing has been changed.\nRename it back to " + bak +
           " if there is none, or delete it if you no longer need it; then start again.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& name : dir_.List()) ::unlink(dir_.File(name).c_str());
    for (const auto& [name, bytes] : c.Files) WriteFile(dir_.File(name), bytes);
    std::string said;
    EXPECT_EQ(Run("scen.ini", said), 1);
    EXPECT_NE(said.find(c.Said), std::string::npos) << said;
  }
}

}  // namespace
