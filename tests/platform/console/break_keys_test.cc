// Ctrl-Break in plain mode: SIGINT ends the run at the key read, however close to the read it
// comes, and not at all when the run was started with it ignored.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include "platform/console/display.h"
#include "platform/console/keyboard.h"
#include "platform/run_end.h"
#include "terminal/tmux_session.h"
#include "test_support.h"

namespace {

using testing_support::ChildEnd;
using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunInChild;
using testing_support::WriteFile;

// A plain display's key read in a child, with standard input a pipe that holds `waiting` and
// stays open; `meanwhile` runs just before the read. Exit 255 for a break, 1 for a key.
ChildEnd ReadOneKey(const std::string& waiting, const std::function<void()>& meanwhile) {
  return RunInChild([&] {
    ::alarm(10);  // a read that never wakes fails the test rather than hanging it
    int in[2];
    if (::pipe(in) != 0 || ::dup2(in[0], STDIN_FILENO) < 0) ::_exit(100);
    if (::write(in[1], waiting.data(), waiting.size()) != static_cast<ssize_t>(waiting.size()))
      ::_exit(101);
    platform::InstallBreakHandler();
    const std::unique_ptr<platform::Display> display = platform::MakePlainDisplay();
    meanwhile();
    try {
      display->ReadKey();
    } catch (const platform::RunEnded& end) {
      ::_exit(end.ExitCode);
    }
    ::_exit(1);
  });
}

TEST(BreakKeys, ABreakEndsThePlainKeyReadWhenItComes) {
  // Just after the console looked for one and just before the read: the key waiting does not
  // win over it.
  const ChildEnd before = ReadOneKey("x", [] { platform::RequestBreak(); });
  EXPECT_EQ(before.Signal, 0);
  EXPECT_EQ(before.ExitCode, 255);

  // During the wait, from elsewhere in the process.
  const ChildEnd during = ReadOneKey("", [] {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);  // only the reading thread takes it
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ::kill(::getpid(), SIGINT);
    }).detach();
    ::pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
  });
  EXPECT_EQ(during.Signal, 0);
  EXPECT_EQ(during.ExitCode, 255);
}

TEST(BreakKeys, AnInterruptIgnoredAtTheStartStaysIgnored) {
  const ChildEnd end = RunInChild([] {
    ::signal(SIGINT, SIG_IGN);
    platform::InstallBreakHandler();
    ::raise(SIGINT);
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    platform::RemoveBreakHandler();
    struct sigaction after {};
    ::sigaction(SIGINT, nullptr, &after);
    ::_exit(platform::BreakRequested() ? 1
            : now.sa_handler != SIG_IGN  ? 2
            : after.sa_handler != SIG_IGN ? 3
                                          : 0);
  });
  EXPECT_EQ(end.ExitCode, 0);
}

TEST(BreakKeys, ABackgroundJobTakesNoInterruptAsCtrlBreak) {
  if (testing_support::TestingWindowsBuild()) GTEST_SKIP() << "no POSIX signals";
  testing_support::TempDir dir;
  const std::string scenario =
      "[Basic]\r\nPlayer=Blue\r\n\r\n[Structures]\r\n0=Blue,FACT,256,100\r\n1=Red,GUN,256,65\r\n";
  WriteFile(dir.File("scen.ini"), scenario);
  testing_support::RunOptions options;
  options.KeepInputOpen = true;
  // As a shell starts a background job without job control.
  options.Wrapper = {"sh", "-c", "trap '' INT; exec \"$@\"", "sh"};
  testing_support::RunningFortix run =
      testing_support::StartFortix(dir.Path(), {"scen.ini"}, "", options);
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Exists(dir.File("scen.bak")) && !Exists(dir.File("scen.ini")); }))
      << "the run never showed its list";
  ::kill(run.Pid, SIGINT);
  // Then the input ends: Esc.
  const testing_support::RunResult result = testing_support::FinishFortix(run);
  EXPECT_EQ(result.ExitCode, 1) << result.Err;
  EXPECT_NE(result.Out.find("Changes have not been written"), std::string::npos) << result.Out;
  EXPECT_EQ(dir.List(), std::vector<std::string>{"scen.ini"});
  EXPECT_EQ(ReadFile(dir.File("scen.ini")), scenario);
}

}  // namespace
