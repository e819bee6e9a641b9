#include "platform/console/keyboard.h"

#include <atomic>

#include "platform/handler_state.h"
#include "platform/run_end.h"

namespace platform {
namespace {

// Set from a signal handler or another thread (a console's control handler), so it is kept in
// handlerState.
std::atomic<int>& breakPending = handlerState.BreakPending;

}  // namespace

void RequestBreak() { breakPending.store(1); }
bool BreakRequested() { return breakPending.load() != 0; }

void CheckBreak() {
  if (breakPending.exchange(0) != 0) BreakRun();
}

}  // namespace platform
