// Ctrl-Break on a POSIX system: SIGINT, which a terminal sends for Ctrl-C.
#include <csignal>

#include "platform/console/keyboard.h"

namespace platform {
namespace {

struct sigaction previousInt;
bool installed = false;

void OnInterrupt(int) { RequestBreak(); }

}  // namespace

const char* const BreakKeyName = "Ctrl-C";

void InstallBreakHandler() {
  if (installed) return;
  // Ignored when the run starts, as in a script's background job: the shell asked for that, and
  // an interrupt meant for the others must not stop this run.
  if (sigaction(SIGINT, nullptr, &previousInt) != 0 || previousInt.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked key read must wake up and see the break
  installed = sigaction(SIGINT, &action, nullptr) == 0;
}

void RemoveBreakHandler() {
  if (!installed) return;
  sigaction(SIGINT, &previousInt, nullptr);
  installed = false;
}

}  // namespace platform
