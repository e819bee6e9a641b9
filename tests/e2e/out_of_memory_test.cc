// Memory that runs out at any point of a run (RLIMIT_AS, as ulimit -v sets it): at limits in
// steps below the least a whole run takes, every run that gets as far as starting ends with its
// own report, the run-time error for memory, and when it names a file, where the files are;
// never a bare crash. The files are where the report says.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunFortixWith;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

// About 44 KB, the size of a real map's scenario.
std::string Scenario() {
  std::string text =
      "[Basic]\r\nPlayer=Blue\r\n\r\n[Structures]\r\n0=Blue,FACT,256,100\r\n1=Red,GUN,256,65\r\n"
      "\r\n[Base]\r\n000=GUN,16777472\r\nCount=1\r\n\r\n[Waypoints]\r\n";
  for (int i = 0; text.size() < 44 * 1024; ++i) text += std::to_string(i) + "=1000\r\n";
  return text;
}
const std::string OlderBackup = "an older backup\r\n";

constexpr long Step = 64 * 1024;

RunResult RunWithin(const TempDir& dir, long limit) {
  for (const auto& name : dir.List()) ::unlink(dir.File(name).c_str());
  WriteFile(dir.File("scen.ini"), Scenario());
  WriteFile(dir.File("scen.bak"), OlderBackup);
  RunOptions options;
  options.AddressSpaceLimit = limit;
  options.TimeoutSeconds = 30;
  return RunFortixWith(dir.Path(), {"scen.ini"}, "\r", options);
}

// What the loader or the C library says (or how it crashes, saying nothing) when the limit leaves
// too little to start the program at all: no code of Fortix has run, and no file is touched.
bool NeverStarted(const RunResult& run) {
  if (run.Err.find("error while loading shared libraries") != std::string::npos ||
      run.Err.find("cannot allocate TLS data structures for initial thread") !=
          std::string::npos ||
      run.Err.rfind("Fatal glibc error: ", 0) == 0)
    return true;
  return run.Out.empty() && run.Err.empty() && run.ExitCode > 128;
}

TEST(OutOfMemory, EveryLimitThatLetsTheRunStartEndsWithItsReport) {
  if (testing_support::TestingWindowsBuild())
    GTEST_SKIP() << "an address-space limit is a POSIX resource limit";
  if (testing_support::SanitizedBuild)
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than any such limit";
  TempDir dir;
  // The least limit a whole run takes, to a step.
  long low = 0, high = 256L << 20;
  ASSERT_EQ(RunWithin(dir, high).ExitCode, 0) << "not even 256 MB are enough";
  while (high - low > Step) {
    const long mid = (low + high) / 2;
    (RunWithin(dir, mid).ExitCode == 0 ? high : low) = mid;
  }
  const std::string rewritten = [&] {
    RunWithin(dir, high);
    return ReadFile(dir.File("scen.ini"));
  }();

  int reports = 0, notStarted = 0;
  for (long limit = high - Step; limit > 0 && notStarted < 3; limit -= Step) {
    SCOPED_TRACE("a limit of " + std::to_string(limit / 1024) + " KB");
    const RunResult run = RunWithin(dir, limit);
    ASSERT_FALSE(run.TimedOut);
    if (NeverStarted(run)) {
      ++notStarted;
      continue;
    }
    notStarted = 0;
    const bool hasIni = Exists(dir.File("scen.ini")), hasBak = Exists(dir.File("scen.bak"));
    const std::string ini = hasIni ? ReadFile(dir.File("scen.ini")) : "";
    const std::string bak = hasBak ? ReadFile(dir.File("scen.bak")) : "";
    if (run.ExitCode == 0) {  // the limit is not quite a line: it may just have been enough
      EXPECT_EQ(ini, rewritten);
      continue;
    }
    ++reports;
    EXPECT_EQ(run.ExitCode, 8) << run.Err;
    EXPECT_EQ(run.Err.rfind("Fortix: run-time error 8 (not enough memory)", 0), 0u) << run.Err;
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"scen.bak", "scen.ini"}))
        << "every end of a run puts the files where they go";
    const std::size_t first = run.Err.find('\n');
    const std::string where = first == std::string::npos ? "" : run.Err.substr(first + 1);
    if (where.empty() || where.find("has not been changed") != std::string::npos ||
        where.find("is back under its own name, unchanged") != std::string::npos) {
      EXPECT_EQ(ini, Scenario());
      EXPECT_EQ(bak, OlderBackup);
    } else {
      EXPECT_EQ(where, "The new scenario is scen.ini; the old one is kept as scen.bak.\n");
      EXPECT_EQ(ini, rewritten);
      EXPECT_EQ(bak, Scenario());
    }
  }
  EXPECT_GE(reports, 5) << "too few limits ran out of memory inside the run";
  std::cout << "[ memory   ] a whole run within " << high / 1024 << " KB; " << reports
            << " limits below it each ended with the report\n";
}

}  // namespace
