/*
 * Turns SIGINT into a flag: the handler only sets it, and CheckBreak, called from ordinary code,
 * acts on it.
 */
#include "platform/keyboard.h"

#include <csignal>

#include "platform/run_end.h"

namespace platform {
namespace {

volatile std::sig_atomic_t breakPending = 0;
struct sigaction previousInt;
bool installed = false;

void OnInterrupt(int) { breakPending = 1; }

}  // namespace

void InstallBreakHandler() {
  // A second install would save OnInterrupt itself in previousInt, losing the handler to put back.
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

void RequestBreak() { breakPending = 1; }
bool BreakRequested() { return breakPending != 0; }
void ClearBreak() { breakPending = 0; }

void CheckBreak() {
  if (breakPending) {
    // Cleared before the call, so that a SIGINT arriving during BreakRun is not wiped here.
    breakPending = 0;
    BreakRun();
  }
}

}  // namespace platform
