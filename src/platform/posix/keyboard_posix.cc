// Ctrl-Break on a POSIX system: SIGINT, which a terminal sends for Ctrl-C.
#include <csignal>

#include "platform/console/keyboard.h"
#include "platform/posix/handler_state_posix.h"

namespace platform {
namespace {

PosixHandlerState& posix = posixHandlerState;

void OnInterrupt(int) { RequestBreak(); }

}  // namespace

const char BreakKeyName[] = "Ctrl-C";

void InstallBreakHandler() {
  if (posix.BreakInstalled) return;
  // Ignored when the run starts, as in a script's background job: the shell asked for that, and
  // an interrupt meant for the others must not stop this run.
  if (sigaction(SIGINT, nullptr, &posix.PreviousInterrupt) != 0 ||
      posix.PreviousInterrupt.sa_handler == SIG_IGN)
    return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked key read must wake up and see the break
  posix.BreakInstalled = sigaction(SIGINT, &action, nullptr) == 0;
}

void RemoveBreakHandler() {
  if (!posix.BreakInstalled) return;
  sigaction(SIGINT, &posix.PreviousInterrupt, nullptr);
  posix.BreakInstalled = false;
}

}  // namespace platform
