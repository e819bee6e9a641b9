// The built binary killed (SIGKILL, which nothing can catch or clean up after) at each of its file
// system calls in turn, through strace's fault injection. After every kill the scenario's bytes
// must be whole under its own name or the backup name, never only in a partly written file, the
// older backup's under the backup name or the name it waits under aside, and the next run must
// say where each file is and change nothing.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/tmux_session.h"
#include "test_support.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunFortixWith;
using testing_support::RunOptions;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string Scenario =
    "[Basic]\r\nPlayer=Blue\r\n\r\n[Structures]\r\n0=Blue,FACT,256,100\r\n1=Red,GUN,256,65\r\n"
    "2=Green,SAM,256,4000\r\n\r\n[Base]\r\n000=GUN,16777472\r\nCount=1\r\n\r\n[Waypoints]\r\n"
    "0=1000\r\n";
const std::string OlderBackup = "an older backup\r\n";

// Every call by which the program, or the C library under it, touches a file or a name.
const char* const Syscalls[] = {"openat",    "read", "write",  "fsync",    "close",
                                "renameat2", "link", "unlink", "unlinkat", "rename"};

bool StraceCanTrace() { return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }

// A sanitized build's leak check cannot run under a tracer, and would fail every run.
std::string LeaksUnchecked() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (options != nullptr ? options : "") + ":detect_leaks=0";
}

// What a run that follows a kill says: every file the killed run left where it should not be is
// named, with what to do, and nothing is touched.
void ExpectTheNextRunSaysWhere(const TempDir& dir, const RunOptions& plain) {
  const bool hasIni = Exists(dir.File("scen.ini")), hasBak = Exists(dir.File("scen.bak"));
  const bool hasOlder = Exists(dir.File("scen.bak.fortix-older"));
  const bool hasLock = Exists(dir.File("scen.lock"));
  if (hasIni && !hasOlder && !hasLock) return;  // nothing to tell: the next run may go on
  std::map<std::string, std::string> before;
  for (const auto& name : dir.List()) before[name] = ReadFile(dir.File(name));
  const auto next = RunFortixWith(dir.Path(), {"scen.ini"}, "\r", plain);
  EXPECT_EQ(next.ExitCode, 1) << next.Out << next.Err;
  std::vector<std::string> said;
  if (!hasIni) {
    said.push_back("scen.ini does not exist\n");
    if (hasBak)
      said.push_back("scen.bak exists: it may be this scenario, left by a run that was stopped; "
                     "rename it to scen.ini to use it\n");
    if (hasOlder) said.push_back("scen.bak.fortix-older exists: it may be an older backup");
    if (hasLock) said.push_back("scen.lock exists: the lock file of a run of Fortix");
  } else if (hasLock) {
    said.push_back("scen.ini is locked: scen.lock exists; nothing has been changed.\n");
    if (hasOlder)
      said.push_back("If it was killed: scen.bak.fortix-older is the older backup it moved aside");
  } else {
    said.push_back("scen.ini cannot be rewritten now: scen.bak.fortix-older exists");
  }
  for (const std::string& line : said)
    EXPECT_NE(next.Out.find(line), std::string::npos) << "not said: " << line << "\n" << next.Out;
  std::map<std::string, std::string> after;
  for (const auto& name : dir.List()) after[name] = ReadFile(dir.File(name));
  EXPECT_EQ(after, before) << "the next run changed something";
}

void Prepare(const TempDir& dir) {
  for (const auto& name : dir.List()) ::unlink(dir.File(name).c_str());
  WriteFile(dir.File("scen.ini"), Scenario);
  WriteFile(dir.File("scen.bak"), OlderBackup);
}

// Down, Space, then Enter or Esc.
struct Script {
  const char* Name;
  std::string Keys;
  int ExitCode;
};
const Script Scripts[] = {{"Enter", std::string("\0P \r", 4), 0},
                          {"Esc", std::string("\0P \x1b", 4), 1}};

// Where the file system cannot rename without replacing, renameat2 fails with EINVAL and the
// program falls back on a link and an unlink; that way must be as safe.
struct Variant {
  const char* Name;
  std::vector<std::string> Strace;
};
// Where flock is refused, a lock file holds the scenario; a kill may leave it, and the next run
// must then say so and touch nothing.
const Variant Variants[] = {
    {"", {}},
    {"RenamingByLinkAndUnlink", {"-e", "inject=renameat2:error=EINVAL"}},
    {"HeldByALockFile", {"-e", "inject=flock:error=ENOLCK"}},
};

// One case per key script, way of renaming and kind of call, so that ctest spreads the sweep.
struct SweepPoint {
  const Script* Keys;
  const Variant* Renaming;
  const char* Syscall;
};

std::vector<SweepPoint> AllPoints() {
  std::vector<SweepPoint> points;
  for (const Variant& variant : Variants)
    for (const Script& script : Scripts)
      for (const char* syscall : Syscalls)
        // Its failure is the variant itself.
        if (std::string(syscall) != "renameat2" || variant.Strace.empty() ||
            variant.Strace.back().find("renameat2") == std::string::npos)
          points.push_back({&script, &variant, syscall});
  return points;
}

void PrintTo(const SweepPoint& point, std::ostream* out) {
  *out << point.Keys->Name << " " << point.Renaming->Name << " " << point.Syscall;
}

class CrashSweep : public ::testing::TestWithParam<SweepPoint> {};

TEST_P(CrashSweep, KilledAtEveryCallOfItsKind) {
  if (!StraceCanTrace())
    GTEST_SKIP() << "strace is missing or may not trace here; scripts/install-deps.sh --tests "
                    "installs it";
  const Script& script = *GetParam().Keys;
  const Variant& variant = *GetParam().Renaming;
  const char* const syscall = GetParam().Syscall;
  TempDir dir;
  long kills = 0, leftTemporaries = 0, leftLocks = 0, leftAside = 0, leftInBackup = 0;
  Prepare(dir);
  RunOptions plain;
  plain.Environment = {LeaksUnchecked()};
  plain.Wrapper = {"strace", "-f", "-qq", "-o", "/dev/null"};
  plain.Wrapper.insert(plain.Wrapper.end(), variant.Strace.begin(), variant.Strace.end());
  const auto clean = RunFortixWith(dir.Path(), {"scen.ini"}, script.Keys, plain);
  ASSERT_EQ(clean.ExitCode, script.ExitCode) << clean.Err;
  const std::vector<std::string> cleanNames = dir.List();
  const std::string cleanIni = ReadFile(dir.File("scen.ini"));

  // The n-th call of that kind is killed; a run that ends by itself has none left.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(std::string(syscall) + " number " + std::to_string(n) + " killed");
    ASSERT_LT(n, 5000) << "the run never ends";
    Prepare(dir);
    RunOptions options = plain;
    options.Wrapper.insert(
        options.Wrapper.end(),
        {"-e", std::string("inject=") + syscall + ":signal=KILL:when=" + std::to_string(n)});
    options.TimeoutSeconds = 30;
    const auto run = RunFortixWith(dir.Path(), {"scen.ini"}, script.Keys, options);
    ASSERT_FALSE(run.TimedOut);
    if (run.ExitCode != 128 + SIGKILL) {
      EXPECT_EQ(run.ExitCode, script.ExitCode) << run.Err;
      EXPECT_EQ(dir.List(), cleanNames);
      EXPECT_EQ(ReadFile(dir.File("scen.ini")), cleanIni);
      break;
    }
    ++kills;
    const bool hasIni = Exists(dir.File("scen.ini")), hasBak = Exists(dir.File("scen.bak"));
    const bool hasOlder = Exists(dir.File("scen.bak.fortix-older"));
    const std::string ini = hasIni ? ReadFile(dir.File("scen.ini")) : "";
    const std::string bak = hasBak ? ReadFile(dir.File("scen.bak")) : "";
    const std::string older = hasOlder ? ReadFile(dir.File("scen.bak.fortix-older")) : "";
    EXPECT_TRUE((hasIni && ini == Scenario) || (hasBak && bak == Scenario))
        << "scen.ini: " << ini << "\nscen.bak: " << bak;
    // Gone only once the new scenario is in place, which makes the backup one generation.
    EXPECT_TRUE((hasBak && bak == OlderBackup) || (hasOlder && older == OlderBackup) ||
                (ini == cleanIni && ini != Scenario && bak == Scenario))
        << "the older backup is lost; scen.ini: " << ini << "\nscen.bak: " << bak;
    EXPECT_TRUE(!hasIni || ini == Scenario || ini == cleanIni) << "scen.ini: " << ini;
    EXPECT_TRUE(!hasBak || bak == Scenario || bak == OlderBackup) << "scen.bak: " << bak;
    EXPECT_TRUE(!hasOlder || older == OlderBackup) << "scen.bak.fortix-older: " << older;
    leftAside += hasOlder;
    leftInBackup += !hasIni;
    for (const auto& name : dir.List()) {
      if (name == "scen.ini" || name == "scen.bak" || name == "scen.bak.fortix-older") continue;
      if (name == "scen.lock") {
        ++leftLocks;
        continue;
      }
      // Nothing runs after SIGKILL, so the hidden temporary of an unfinished rewrite may stay;
      // that is acceptable only because the scenario itself is whole, as checked above.
      EXPECT_EQ(name.rfind(".scen.ini.fortix-", 0), 0u) << "stray " << name;
      ++leftTemporaries;
    }
    ExpectTheNextRunSaysWhere(dir, plain);
  }
  std::cout << "[ crashes  ] killed at " << kills << " " << syscall << " calls; "
            << leftTemporaries << " of them left a temporary beside the whole scenario, "
            << leftLocks << " a lock file, " << leftAside << " the older backup aside, "
            << leftInBackup << " the scenario as its backup\n";
  // The lock file's own removal is an unlink: a kill there leaves it.
  if (std::string(syscall) == "unlink") {
    EXPECT_GT(leftLocks, 0) << "no kill left a lock file";
  }
  // The older backup's way out and back are renames: a kill between them leaves it aside.
  const bool byLink =
      FORTIX_PORTABLE_POSIX || std::string(variant.Name) == "RenamingByLinkAndUnlink";
  if (std::string(syscall) == (byLink ? "link" : "renameat2")) {
    EXPECT_GT(leftAside, 0) << "no kill left the older backup aside";
  }
  RecordProperty("crash_points", static_cast<int>(kills));
}

INSTANTIATE_TEST_SUITE_P(EachKindOfCall, CrashSweep, ::testing::ValuesIn(AllPoints()),
                         [](const ::testing::TestParamInfo<SweepPoint>& point) {
                           return std::string(point.param.Keys->Name) + point.param.Renaming->Name +
                                  "_" + point.param.Syscall;
                         });

// A read or a write that a signal interrupts (EINTR) is made again: every other one of them,
// from past the loader's reads of the libraries on, fails so, and the run is as a clean one.
TEST(InterruptedCalls, AreMadeAgain) {
  if (!StraceCanTrace())
    GTEST_SKIP() << "strace is missing or may not trace here; scripts/install-deps.sh --tests "
                    "installs it";
  for (const Script& script : Scripts) {
    SCOPED_TRACE(script.Name);
    TempDir dir;
    Prepare(dir);
    RunOptions plain;
    plain.Environment = {LeaksUnchecked()};
    const auto clean = RunFortixWith(dir.Path(), {"scen.ini"}, script.Keys, plain);
    ASSERT_EQ(clean.ExitCode, script.ExitCode) << clean.Err;
    std::map<std::string, std::string> cleanFiles;
    for (const auto& name : dir.List()) cleanFiles[name] = ReadFile(dir.File(name));

    Prepare(dir);
    RunOptions interrupted = plain;
    interrupted.Wrapper = {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                           "inject=read,pread64,write,fsync,fdatasync:error=EINTR:when=8+2"};
    const auto run = RunFortixWith(dir.Path(), {"scen.ini"}, script.Keys, interrupted);
    EXPECT_EQ(run.ExitCode, script.ExitCode) << run.Err;
    EXPECT_EQ(run.Out, clean.Out);
    std::map<std::string, std::string> files;
    for (const auto& name : dir.List()) files[name] = ReadFile(dir.File(name));
    EXPECT_EQ(files, cleanFiles);
  }
}

// The rename back by a signal handler is made durable as every other move of the scenario: the
// folder is flushed right after it.
TEST(CrashSweep, TheHandlersMoveBackIsFlushedToTheFolder) {
  if (!StraceCanTrace()) GTEST_SKIP() << "strace is missing or may not trace here";
  TempDir dir;
  WriteFile(dir.File("scen.ini"), Scenario);
  RunOptions options;
  options.Environment = {LeaksUnchecked()};
  options.Wrapper = {"strace", "-f", "-qq", "-o", dir.File("calls.log"),
                     "-e", "trace=renameat2,rename,link,unlink,openat,fsync"};
  options.KeepInputOpen = true;
  testing_support::RunningFortix run =
      testing_support::StartFortix(dir.Path(), {"scen.ini"}, "", options);
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Exists(dir.File("scen.bak")) && !Exists(dir.File("scen.ini")); }));
  // The run is strace's child; the signal is for it alone.
  const std::string children = ReadFile("/proc/" + std::to_string(run.Pid) + "/task/" +
                                        std::to_string(run.Pid) + "/children");
  const pid_t fortix = static_cast<pid_t>(std::atol(children.c_str()));
  ASSERT_GT(fortix, 0) << children;
  ::kill(fortix, SIGTERM);
  const auto result = testing_support::FinishFortix(run);
  EXPECT_NE(result.Err.find("is back under its own name"), std::string::npos) << result.Err;
  const std::string log = ReadFile(dir.File("calls.log"));
  const std::size_t signal = log.find("--- SIGTERM");
  ASSERT_NE(signal, std::string::npos) << log;
  // renameat2, or a link where the build renames by link and unlink.
  std::size_t back = log.find("\"scen.bak\", AT_FDCWD, \"scen.ini\"", signal);
  if (back == std::string::npos) back = log.find("link(\"scen.bak\", \"scen.ini\")", signal);
  ASSERT_NE(back, std::string::npos) << log.substr(signal);
  const std::size_t folder = log.find("openat(AT_FDCWD, \".\", O_RDONLY", back);
  ASSERT_NE(folder, std::string::npos) << log.substr(signal);
  EXPECT_NE(log.find("fsync(", folder), std::string::npos) << log.substr(signal);
}

}  // namespace
