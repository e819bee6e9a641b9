// Shared test fixtures: a temporary folder, whole-file helpers, console rows as text, and a way to
// run the built binary with keys on standard input.
#pragma once

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/run.h"
#include "platform/console/console.h"
#include "platform/console/display.h"
#include "platform/run_end.h"
#include "support/test_system.h"

namespace testing_support {

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names in the folder, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

// The console the in-process tests draw on and hand to the stages: one for the test program, as
// the driver makes one for a run. Tests that need a fresh one call Start().
platform::Console& TheConsole();

// Row `row` (1-25) of the virtual console as UTF-8, trailing blanks removed.
std::string RowText(int row);

// The program the end-to-end tests run: the build's own fortix, or the one FORTIX_TEST_BINARY
// names (fortix.exe), started by FORTIX_TEST_RUNNER when set (wine).
const std::string& TestedBinary();
const std::vector<std::string>& TestedRunner();
// True when the tests drive the Windows build, where what only POSIX has (permission bits,
// FIFOs, symbolic links, signals, /dev/full, file-size limits) is not there to test.
bool TestingWindowsBuild();

// True in a build with AddressSanitizer, which holds freed blocks back and keeps shadow memory:
// no bound on memory is the program's own there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool SanitizedBuild = true;
#else
inline constexpr bool SanitizedBuild = false;
#endif
#else
inline constexpr bool SanitizedBuild = false;
#endif

struct RunResult {
  int ExitCode = -1;  // 128 + signal number when killed by a signal
  std::string Out;
  std::string Err;
  long PeakMemoryKb = 0;  // the child's peak resident size (ru_maxrss)
  bool TimedOut = false;  // killed for running past its time
};

// Runs the fortix binary in `folder` with `arguments`, feeding `keys` on standard input (a pipe,
// so plain mode), with extra environment entries "NAME=value".
RunResult RunFortix(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::string& keys, const std::vector<std::string>& environment = {});

// The ways a run may differ from RunFortix's.
struct RunOptions {
  std::vector<std::string> Environment;
  // Standard output goes to this file (created or emptied; /dev/full, say) instead of a pipe.
  std::string StdoutPath;
  // Standard output is a pipe whose read end is closed before the program starts.
  bool StdoutClosedPipe = false;
  // A program and its arguments that run the binary, such as strace; found on PATH.
  std::vector<std::string> Wrapper;
  // RLIMIT_FSIZE of the child in bytes (-1: none), with SIGXFSZ ignored: writes past it fail.
  long FileSizeLimit = -1;
  // RLIMIT_AS of the child in bytes (-1: none), as ulimit -v sets it.
  long AddressSpaceLimit = -1;
  // The run's process group is killed after this long, and TimedOut set.
  int TimeoutSeconds = 120;
  // Standard input stays open after the keys, for more keys later (SendKeys).
  bool KeepInputOpen = false;
};
RunResult RunFortixWith(const std::string& folder, const std::vector<std::string>& arguments,
                        const std::string& keys, const RunOptions& options);

// A run started and not yet waited for: several can go on at once.
struct RunningFortix {
  pid_t Pid = -1;
  int In = -1, Out = -1, Err = -1;
  int TimeoutSeconds = 120;
};
RunningFortix StartFortix(const std::string& folder, const std::vector<std::string>& arguments,
                          const std::string& keys, const RunOptions& options = {});
// More keys for a run started with KeepInputOpen; `last` closes its input after them.
void SendKeys(RunningFortix& run, const std::string& keys, bool last);
// Waits for the run to end and gives what it did.
RunResult FinishFortix(RunningFortix& run);


// Keys from a string (Esc once it is used up), nothing shown. `beforeKey`, when given, runs
// before each key is read with the number of keys read so far: another program at work while
// the list is shown, a signal.
class KeyedDisplay final : public platform::Display {
 public:
  explicit KeyedDisplay(std::string keys, std::function<void(std::size_t)> beforeKey = {})
      : keys_(std::move(keys)), beforeKey_(std::move(beforeKey)) {}
  void Show(const platform::ConsoleState&) override {}
  int ReadKey() override {
    if (beforeKey_) beforeKey_(next_);
    return next_ < keys_.size() ? static_cast<unsigned char>(keys_[next_++]) : 27;
  }
  void Stop(const std::string&) override {}
  bool StreamsTranscript() const override { return false; }

 private:
  std::string keys_;
  std::function<void(std::size_t)> beforeKey_;
  std::size_t next_ = 0;
};

// How a child process ended: by a signal, or with an exit code; what it wrote to standard error.
struct ChildEnd {
  int Signal = 0;  // 0: it exited
  int ExitCode = -1;
  std::string Err;
};
// Runs `body` in a child process (no core file), which exits with 0 should `body` return.
ChildEnd RunInChild(const std::function<void()>& body);

// How a whole run of the sequence in-process ended: its exit code, and the report of an end by
// a failed operation (empty for a run that ended as planned).
struct SequenceEnd {
  int ExitCode = 0;
  std::string Report;
};
// Runs the sequence as `run` with `arguments` and settles its files, as the program does between
// starting and stopping the platform, with the test program's own handlers.
SequenceEnd RunWholeSequence(driver::Run& run, const std::vector<std::string>& arguments);

// Runs `stage`, which must end the run, and gives how it ended.
platform::RunEnded Ending(const std::function<void()>& stage);

// What the platform keeps for the whole program back to its start-up state: the console, the
// temporaries, the lock file and the scenario's names and place. A run's own state is a new
// driver::Run (or scenario::Scenario).
void ResetPlatformState();

// Every in-process test of a stage starts from the program's start-up state.
class ProgramStateTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TempDir dir_;
};

}  // namespace testing_support
