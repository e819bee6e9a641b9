/*
 * Raises signals in child processes and checks from the parent how each child ended, what it wrote
 * to standard error and what reached the pipe that stands in for its terminal. RunChild installs
 * the handlers, registers the terminal restore, runs the test's body and gathers the results.
 * Signal actions set in the parent before RunChild carry over to the child, which is how a test
 * chooses what the handlers find when they are installed.
 */
#include "platform/fatal_signals.h"
#include "platform/posix/terminal_restore_posix.h"

#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;

// How a child ended, and what its handler wrote to the stand-in terminal.
struct ChildEnd : testing_support::ChildEnd {
  // Derived by RunChild from Signal, where 0 means that the child exited by itself.
  bool Signaled = false;
  std::string Terminal;
};

// Reads to the end of the pipe, which comes only once every write end is closed. A read error also
// ends the loop, and the text read so far is returned.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// Runs `body` in a child with the handlers installed, standard error and a stand-in terminal
// (a pipe: the mode cannot be set on it, the bytes arrive) captured.
template <typename Body>
ChildEnd RunChild(Body body) {
  int term[2];
  if (::pipe(term) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  ChildEnd end;
  // Only the base part is assigned here; Terminal and Signaled are filled in below, once the child
  // has ended.
  static_cast<testing_support::ChildEnd&>(end) = testing_support::RunInChild([&] {
    ::close(term[0]);
    termios mode{};
    platform::InstallFatalSignalHandlers();
    platform::SetTerminalRestore(term[1], mode, term[1], "RESTORED");
    body();
  });
  ::close(term[1]);
  // The parent's copy of the write end must be closed before this, or the read would wait forever.
  // The child has already ended, so what it writes has to fit in the pipe's buffer, as these few
  // bytes do.
  end.Terminal = ReadAll(term[0]);
  ::close(term[0]);
  end.Signaled = end.Signal != 0;
  return end;
}

TEST(FatalSignals, RestoreTellAndEndWithTheSignal) {
  struct Case {
    const char* name;
    int signal;
    std::string message;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, "Fortix: stopped by SIGTERM.\n"},
      {"SIGHUP", SIGHUP, "Fortix: stopped by SIGHUP (the terminal went away).\n"},
      {"crash", SIGSEGV, "Fortix: crashed (SIGSEGV).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildEnd end = RunChild([&] {
      platform::SetScenarioNames("scen.ini", "scen.bak");
      // The place selects the sentence that follows the signal's own: Untouched gives "has not
      // been changed". The next test sets no place and gets the first line alone.
      platform::SetScenarioPlace(platform::ScenarioPlace::Untouched);
      ::raise(c.signal);
    });
    EXPECT_TRUE(end.Signaled) << "the process ends as the signal would have ended it";
    EXPECT_EQ(end.Signal, c.signal);
    EXPECT_EQ(end.Terminal, "RESTORED");
    EXPECT_EQ(end.Err, c.message + "Your scenario scen.ini has not been changed.\n");
  }
}

TEST(FatalSignals, TheTemporaryOfAnUnfinishedRewriteIsRemoved) {
  TempDir dir;
  ChildEnd end = RunChild([&] {
    platform::AtomicWriter out;
    out.Bind(testing_support::TheSystem(), dir.File("scen.ini"));
    out.Open();
    out.WriteLine("half a scenario");
    // Exit code 3 leaves Signaled false, so a temporary that was never created cannot pass for one
    // that was removed.
    if (dir.List().size() != 1) ::_exit(3);  // the temporary is there before the signal
    ::raise(SIGTERM);
  });
  EXPECT_TRUE(end.Signaled);
  EXPECT_EQ(end.Err, "Fortix: stopped by SIGTERM.\n") << "nothing moved yet, nothing to tell";
  EXPECT_TRUE(dir.List().empty());
}

TEST(FatalSignals, AnIgnoredHangupStaysIgnored) {
  ::signal(SIGHUP, SIG_IGN);
  // The child starts with SIGHUP ignored and installing the handlers must keep it so. The raise
  // then has no effect, the body returns and the child exits with 0.
  ChildEnd end = RunChild([] { ::raise(SIGHUP); });
  ::signal(SIGHUP, SIG_DFL);
  EXPECT_FALSE(end.Signaled);
  EXPECT_EQ(end.ExitCode, 0);
  EXPECT_EQ(end.Terminal, "");
}

TEST(FatalSignals, StoodDownASignalEndsTheProcessAsBeforeTheHandlers) {
  // With the default action before them: the signal's own end, nothing said, nothing restored.
  for (int signal : {SIGTERM, SIGHUP, SIGRTMIN + 3}) {
    SCOPED_TRACE(signal);
    ChildEnd end = RunChild([signal] {
      platform::SetScenarioNames("scen.ini", "scen.bak");
      platform::SetScenarioPlace(platform::ScenarioPlace::Untouched);
      // Puts back the actions found at installation, so the scenario named just above goes
      // unmentioned and the terminal gets nothing.
      platform::StandDownFatalSignalHandlers();
      ::raise(signal);
    });
    EXPECT_TRUE(end.Signaled);
    EXPECT_EQ(end.Signal, signal);
    EXPECT_EQ(end.Err, "");
    EXPECT_EQ(end.Terminal, "");
  }
  // With an action of the process's own before them: that action again.
  struct sigaction own {};
  // Exit code 7 can come only from this handler, which tells it apart from the default action,
  // death by SIGUSR1.
  own.sa_handler = [](int) { ::_exit(7); };
  sigemptyset(&own.sa_mask);
  // Keeps the test process's own action, so that it can be put back once the child has run.
  struct sigaction before {};
  ::sigaction(SIGUSR1, &own, &before);
  ChildEnd end = RunChild([] {
    platform::StandDownFatalSignalHandlers();
    ::raise(SIGUSR1);
  });
  ::sigaction(SIGUSR1, &before, nullptr);
  EXPECT_FALSE(end.Signaled);
  EXPECT_EQ(end.ExitCode, 7);
  EXPECT_EQ(end.Err, "");
}

// RunChild has already installed the handlers once, so this is a second installation. The terminal
// restore is registered only before the standing down, and it must still work afterwards.
TEST(FatalSignals, InstalledAgainAfterStandingDownTheyHandleOnceMore) {
  ChildEnd end = RunChild([] {
    platform::StandDownFatalSignalHandlers();
    platform::InstallFatalSignalHandlers();
    ::raise(SIGTERM);
  });
  EXPECT_TRUE(end.Signaled);
  EXPECT_EQ(end.Err, "Fortix: stopped by SIGTERM.\n");
  EXPECT_EQ(end.Terminal, "RESTORED");
}

TEST(FatalSignals, NothingIsWrittenToATerminalAlreadyRestored) {
  ChildEnd end = RunChild([] {
    // Withdraws the restore that RunChild registered; the signal must still end the child, but
    // without writing to the terminal.
    platform::ClearTerminalRestore();
    ::raise(SIGTERM);
  });
  EXPECT_TRUE(end.Signaled);
  EXPECT_EQ(end.Terminal, "");
}

}  // namespace
