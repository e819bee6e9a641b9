// The real-terminal tests clean up after themselves even when they cannot: a test process that
// dies without running a destructor (kill -9, a crash, a time-out) takes its tmux server and the
// program in the pane with it.
#include "terminal/tmux_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/console/display.h"
#include "terminal/terminal_fixture.h"
#include "test_support.h"

namespace testing_support {
namespace {

// Alive and not a zombie: a process whose parent is gone may wait long for init to reap it.
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t name = text.rfind(')');
  return name != std::string::npos && name + 2 < text.size() && text[name + 2] != 'Z';
}

pid_t PidIn(const std::string& path) { return std::stoi(std::string("0").append(ReadFile(path))); }

TEST(TmuxSession, ServerAndProgramEndWhenTheTestProcessIsKilled) {
  if (!platform::HaveTerminalBackEnd()) GTEST_SKIP() << "built without the terminal back end";
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  WriteFile(dir.File("scen.ini"), terminal_testing::Scenario);
  pid_t test = ::fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    // The test process: starts Fortix on its list, then dies the hard way.
    TmuxSession session(dir.Path(), 80, 25,
                        "cd '" + dir.Path() + "' && echo $$ > fortix.pid && exec '" FORTIX_BINARY
                        "' scen.ini");
    WaitUntil([&] { return terminal_testing::Contains(session.Rows(), "Esc Exit"); });
    WriteFile(dir.File("server.pid"), session.Format("#{pid}"));
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(test, &status, 0), test);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  pid_t server = PidIn(dir.File("server.pid"));
  pid_t fortix = PidIn(dir.File("fortix.pid"));
  ASSERT_GT(server, 0);
  ASSERT_GT(fortix, 0);
  EXPECT_TRUE(WaitUntil([&] { return !Running(server) && !Running(fortix); }))
      << "left running: " << (Running(server) ? "the tmux server " : "")
      << (Running(fortix) ? "Fortix" : "");
  // Whatever the outcome, this test leaves nothing behind either.
  if (Running(fortix)) ::kill(fortix, SIGKILL);
  if (Running(server)) ::kill(server, SIGKILL);
}

}  // namespace
}  // namespace testing_support
