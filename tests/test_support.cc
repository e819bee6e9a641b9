/*
 * Supports two kinds of test: those that run the built program as a child process and those that
 * run its stages in-process. For a child, StartFortix forks and wires up the pipes, SendKeys feeds
 * standard input, and FinishFortix closes that input, drains the output against a deadline and
 * reaps the process; RunFortix and RunFortixWith do it all in one call. In-process tests share one
 * console and the platform's global state, which ProgramStateTest resets before and after each
 * test. Failures of the helpers themselves are mostly reported as test failures, not thrown.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/console/codepage.h"
#include "platform/console/console.h"
#include "platform/console/display.h"
#include "platform/console/keyboard.h"
#include "platform/files/lock_file.h"
#include "platform/files/sys.h"
#include "platform/files/temp_files.h"
#include "terminal/tmux_session.h"

namespace testing_support {

platform::Console& TheConsole() {
  static platform::Console console;
  return console;
}

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so afterwards `pattern` holds the real folder name.
  std::string pattern = (std::filesystem::temp_directory_path() / "fortix-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string RowText(int row) {
  const auto& console = TheConsole().State();
  // Columns count from 1. Trimming byte by byte cannot cut a character, since no byte of a
  // multi-byte UTF-8 sequence equals a space.
  std::string text;
  for (int x = 1; x <= platform::ScreenColumns; ++x)
    platform::AppendUtf8(text, platform::ShownCharacter(console, console.At(x, row).Ch));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

namespace {

// Reads the pipes (-1: none) to their end without letting either fill up; false when the
// deadline passed first.
bool Drain(int outFd, int errFd, std::string& out, std::string& err,
           std::chrono::steady_clock::time_point deadline) {
  // poll skips negative descriptors, so -1 serves both for a pipe that was never there and for one
  // that has ended.
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = (outFd >= 0) + (errFd >= 0);
  char buffer[65536];
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Checked on each round, so a child that never stops writing meets the deadline too. Less than
    // a whole millisecond left counts as passed.
    if (left.count() <= 0) return false;
    int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a hang-up without data must reach the read
      // that returns 0 and ends this pipe.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
    }
  }
  return true;
}

}  // namespace

const std::string& TestedBinary() {
  // The environment is read on the first call only; changing the variable later has no effect. An
  // empty value counts as unset.
  static const std::string binary = [] {
    const char* other = std::getenv("FORTIX_TEST_BINARY");
    return std::string(other != nullptr && *other != '\0' ? other : FORTIX_BINARY);
  }();
  return binary;
}

const std::vector<std::string>& TestedRunner() {
  static const std::vector<std::string> runner = [] {
    std::vector<std::string> words;
    const char* value = std::getenv("FORTIX_TEST_RUNNER");
    std::istringstream in(value != nullptr ? value : "");
    // Splits at white space with no quoting, so a path containing a blank would become two words.
    for (std::string word; in >> word;) words.push_back(word);
    return words;
  }();
  return runner;
}

bool TestingWindowsBuild() {
  const std::string& binary = TestedBinary();
  return binary.size() >= 4 && binary.compare(binary.size() - 4, 4, ".exe") == 0;
}

RunResult RunFortix(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::string& keys, const std::vector<std::string>& environment) {
  RunOptions options;
  options.Environment = environment;
  return RunFortixWith(folder, arguments, keys, options);
}

RunResult RunFortixWith(const std::string& folder, const std::vector<std::string>& arguments,
                        const std::string& keys, const RunOptions& options) {
  RunningFortix run = StartFortix(folder, arguments, keys, options);
  return FinishFortix(run);
}

RunningFortix StartFortix(const std::string& folder, const std::vector<std::string>& arguments,
                          const std::string& keys, const RunOptions& options) {
  int in[2], out[2] = {-1, -1}, err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  // True when the parent is to read standard output itself; otherwise its read end is closed and
  // Drain gets -1.
  const bool outPipe = options.StdoutPath.empty() && !options.StdoutClosedPipe;
  // Closed before the fork, so that neither process holds a read end when the program first
  // writes.
  if (options.StdoutClosedPipe) {
    ::close(out[0]);
    out[0] = -1;
  }
  pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);  // so that a run past its time goes with all it started
    ::dup2(in[0], 0);
    if (!options.StdoutPath.empty()) {
      // Opened before the chdir below, so a relative path is taken from the test's own directory,
      // not from `folder`. The codes 125, 126 and 127 tell a failed open, chdir and exec apart.
      int fd = ::open(options.StdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) ::_exit(125);
      ::dup2(fd, 1);
      ::close(fd);
    } else {
      ::dup2(out[1], 1);
    }
    ::dup2(err[1], 2);
    // The child must drop in[1] above all: holding the write end of its own input, it would never
    // see that input end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      if (fd > 2) ::close(fd);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    for (const auto& entry : options.Environment) ::putenv(const_cast<char*>(entry.c_str()));
    // As a shell starts it: the program must see to a broken pipe and a file-size limit
    // itself.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    if (options.AddressSpaceLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.AddressSpaceLimit),
                   static_cast<rlim_t>(options.AddressSpaceLimit)};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (options.FileSizeLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.FileSizeLimit),
                   static_cast<rlim_t>(options.FileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // With wrapper "strace", runner "wine" and argument "a.ini" this gives: strace wine, the
    // binary, a.ini. The limits set above are inherited by each of them.
    std::vector<char*> argv;
    for (const auto& w : options.Wrapper) argv.push_back(const_cast<char*>(w.c_str()));
    for (const auto& r : TestedRunner()) argv.push_back(const_cast<char*>(r.c_str()));
    argv.push_back(const_cast<char*>(TestedBinary().c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  // While the parent kept a write end open, Drain would never see the end of the output.
  if (out[1] >= 0) ::close(out[1]);
  ::close(err[1]);
  if (!outPipe && out[0] >= 0) {
    ::close(out[0]);
    out[0] = -1;
  }
  RunningFortix run{child, in[1], out[0], err[0], options.TimeoutSeconds};
  SendKeys(run, keys, !options.KeepInputOpen);
  return run;
}

void SendKeys(RunningFortix& run, const std::string& keys, bool last) {
  if (run.In < 0) return;
  // The keys are few; a pipe buffer holds them, and the child may exit before reading them all.
  ::signal(SIGPIPE, SIG_IGN);
  // A failed write is no error here, as the child may be gone. The ignored SIGPIPE stays in force
  // for the test program and would pass through exec, hence the reset in StartFortix's child.
  [[maybe_unused]] ssize_t written = ::write(run.In, keys.data(), keys.size());
  if (last) {
    ::close(run.In);
    run.In = -1;
  }
}

RunResult FinishFortix(RunningFortix& run) {
  RunResult result;
  if (run.Pid < 0) return result;
  SendKeys(run, "", true);
  // The time allowed counts from this call, not from the start of the run.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(run.TimeoutSeconds);
  if (!Drain(run.Out, run.Err, result.Out, result.Err, deadline)) {
    // The negative pid below addresses the process group the child made with setpgid, so helpers
    // it started die too.
    result.TimedOut = true;
    ::kill(-run.Pid, SIGKILL);
  }
  if (run.Out >= 0) ::close(run.Out);
  ::close(run.Err);
  int status = 0;
  rusage usage{};
  ::wait4(run.Pid, &status, 0, &usage);
  // A run killed by SIGKILL (9) gives 137.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.PeakMemoryKb = usage.ru_maxrss;
  // Clears Pid, so a second call returns an empty result instead of waiting again.
  run = RunningFortix{};
  return result;
}


ChildEnd RunInChild(const std::function<void()>& body) {
  int err[2];
  if (::pipe(err) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  pid_t child = ::fork();
  if (child == 0) {
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::dup2(err[1], STDERR_FILENO);
    ::close(err[0]);
    body();
    ::_exit(0);
  }
  ::close(err[1]);
  ChildEnd end;
  char buffer[4096];
  // Read to the end before waiting: a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
    end.Err.append(buffer, static_cast<std::size_t>(n));
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) end.Signal = WTERMSIG(status);
  if (WIFEXITED(status)) end.ExitCode = WEXITSTATUS(status);
  return end;
}

SequenceEnd RunWholeSequence(driver::Run& run, const std::vector<std::string>& arguments) {
  platform::RunGuard guard{platform::RunGuard::Handlers::Keep};
  const driver::RunEnd end = driver::RunToTheEnd(run, guard, arguments);
  return {end.ExitCode, end.Report};
}

// Only RunEnded is caught; any other exception passes on to the test. A stage that returns is a
// test failure and gives exit code -1.
platform::RunEnded Ending(const std::function<void()>& stage) {
  try {
    stage();
  } catch (const platform::RunEnded& ended) {
    return ended;
  }
  ADD_FAILURE() << "the run did not end";
  return {-1, "", ""};
}

void ResetPlatformState() {
  platform::AbandonTemporaries(TheSystem());
  platform::ReleaseLockFile(TheSystem());
  TheConsole().Start();
  platform::SetScenarioPlace(platform::ScenarioPlace::Unknown);
  platform::SetScenarioNames("", "");
}

void ProgramStateTest::SetUp() {
  ResetPlatformState();
  // A break left pending by an earlier test.
  try {
    // Throws RunEnded if a break is pending; swallowing it here keeps it from ending this test's
    // first stage.
    platform::CheckBreak();
  } catch (const platform::RunEnded&) {
  }
  TheConsole().UseDisplay(platform::MakeScriptedDisplay(""));
}

void ProgramStateTest::TearDown() {
  // The fault plan goes first, so that the reset does its clean-up without it.
  testing_support::TheSystem().ClearFaultPlan();
  ResetPlatformState();
}

}  // namespace testing_support
