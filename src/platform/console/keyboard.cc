#include "platform/console/keyboard.h"

#include <atomic>

#include "platform/run_end.h"

namespace platform {
namespace {

// Set from a signal handler or another thread (a console's control handler): lock-free.
std::atomic<int> breakPending{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void RequestBreak() { breakPending.store(1); }
bool BreakRequested() { return breakPending.load() != 0; }
void ClearBreak() { breakPending.store(0); }

void CheckBreak() {
  if (breakPending.exchange(0) != 0) BreakRun();
}

}  // namespace platform
