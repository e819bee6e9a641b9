// The report of a run's end is written out whole, or a handler's own report takes its place: the
// handlers, and the ignore of SIGXFSZ, stay until its last byte.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/files/sys.h"
#include "terminal/tmux_session.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using testing_support::Call;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string Scenario =
    "[Basic]\r\nPlayer=Blue\r\n\r\n[Structures]\r\n0=Blue,FACT,256,100\r\n1=Red,GUN,256,65\r\n"
    "\r\n[Base]\r\n000=GUN,16777472\r\nCount=1\r\n\r\n[Waypoints]\r\n0=1000\r\n";

// In the child: Enter from a pipe, standard output thrown away.
void PlainRunStreams() {
  int in[2];
  if (::pipe(in) != 0 || ::write(in[1], "\r", 1) != 1) ::_exit(120);
  ::close(in[1]);
  ::dup2(in[0], STDIN_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
}

TEST(LastReport, StandardErrorAtTheFileSizeLimitIsAFailedWriteNotAnEnd) {
  TempDir dir;
  WriteFile(dir.File("scen.ini"), Scenario);
  // Standard error is a file that has reached the limit: the report cannot go there either.
  constexpr long Limit = 64;
  WriteFile(dir.File("err.log"), std::string(Limit, '-'));
  const testing_support::ChildEnd end = testing_support::RunInChild([&] {
    PlainRunStreams();
    const int err = ::open(dir.File("err.log").c_str(), O_WRONLY | O_APPEND);
    ::dup2(err, STDERR_FILENO);
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{Limit, Limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(driver::RunProgram({dir.File("scen.ini")}, testing_support::TheSystem()));
  });
  EXPECT_EQ(end.Signal, 0) << "ended by signal " << end.Signal;
  EXPECT_EQ(end.ExitCode, 101);
  EXPECT_EQ(ReadFile(dir.File("scen.ini")), Scenario) << "the write that failed put it back";
}

// The state of a process as the kernel shows it: where it waits.
std::string WaitChannel(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LastReport, ASignalWhileTheReportIsWrittenStillTellsWhereTheScenarioIs) {
  if (!testing_support::Exists("/proc/self/wchan")) GTEST_SKIP() << "no /proc/PID/wchan";
  struct Case {
    int Signal;
    int EndSignal;  // how the run ends: by this signal, or 0 for its own exit code
    const char* Told;  // on standard error after the filler
  };
  const Case cases[] = {
      // Its handler's report, after the run's own or in its place, whichever the kernel lets
      // through first once there is room.
      {SIGTERM, SIGTERM, "Fortix: stopped by SIGTERM.\nYour scenario "},
      // A break now changes nothing: the report goes on to its end.
      {SIGINT, 0, "Fortix: run-time error 101 (disk write error) while writing "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Signal);
    TempDir dir;
    WriteFile(dir.File("scen.ini"), Scenario);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      PlainRunStreams();
      ::dup2(err[1], STDERR_FILENO);
      ::close(err[0]);
      // Standard error is full: the report waits for room.
      ::fcntl(STDERR_FILENO, F_SETFL, O_NONBLOCK);
      while (::write(STDERR_FILENO, "=", 1) == 1) {
      }
      ::fcntl(STDERR_FILENO, F_SETFL, 0);
      testing_support::ResetPlatformState();
      // The lock file's write, then the new scenario's.
      testing_support::TheSystem().SetFaultPlan({Call::Write, 2, ENOSPC, false});
      ::_exit(driver::RunProgram({dir.File("scen.ini")}, testing_support::TheSystem()));
    }
    ::close(err[1]);
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] { return WaitChannel(child).find("pipe_write") != std::string::npos; }))
        << "the run never came to write its report: " << WaitChannel(child);
    ::kill(child, c.Signal);
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::size_t filler = text.find_first_not_of('=');
    ASSERT_NE(filler, std::string::npos) << "nothing after the filler";
    const std::string told = text.substr(filler);
    EXPECT_NE(told.find(c.Told), std::string::npos) << told;
    EXPECT_EQ(told.back(), '\n') << told;
    if (c.EndSignal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.EndSignal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 101) << status;
    }
    EXPECT_NE(told.find(" is back under its own name, unchanged.\n"), std::string::npos) << told;
    // Put back before the report, and moved no more by the handler.
    EXPECT_EQ(ReadFile(dir.File("scen.ini")), Scenario);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"scen.ini"}) << "a settled run moves nothing";
  }
}

}  // namespace
