// Ctrl-Break on a POSIX system: SIGINT, which a terminal sends for Ctrl-C.
#include <csignal>

#include "platform/keyboard.h"

namespace platform {
namespace {

struct sigaction previousInt;
bool installed = false;

void OnInterrupt(int) { RequestBreak(); }

}  // namespace

const char* const BreakKeyName = "Ctrl-C";

void InstallBreakHandler() {
  if (installed) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked key read must wake up and see the break
  sigaction(SIGINT, &action, &previousInt);
  installed = true;
}

void RemoveBreakHandler() {
  if (!installed) return;
  sigaction(SIGINT, &previousInt, nullptr);
  installed = false;
}

}  // namespace platform
