#include "platform/files/lock_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/files/sys.h"
#include "platform/handler_state.h"
#include "platform/hold_signals.h"
#include "platform/run_end.h"

namespace platform {
namespace {

// The lock file this run made is kept in handlerState, where a signal handler can reach it.
char (&lockPath)[HandlerPathRoom] = handlerState.LockPath;
std::atomic<int>& held = handlerState.LockHeld;

}  // namespace

FileError TakeLockFile(System& system, const std::string& path) {
  if (path.size() >= std::min(sys::PathLimit(), HandlerPathRoom)) return FileError(ENAMETOOLONG);
  // Made and noted together, so that a signal handler never misses it.
  HoldSignals holding;
  const FileHandle file = system.CreateNew(path.c_str());
  if (!file.Open()) return FileError(errno);
  std::memcpy(lockPath, path.c_str(), path.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  held = 1;
  system.Close(file);  // empty: its name is all it says
  return {};
}

void ReleaseLockFile(System& system) {
  if (!held) return;
  HoldSignals holding;
  if (system.Delete(lockPath) < 0 && errno != ENOENT) {
    const int err = errno;
    held = 0;  // not tried again: the next run reports it
    RunTimeError(err, FileOp::Delete, lockPath);
  }
  held = 0;
}

void ReleaseLockFileFromSignal() {
  if (!held) return;
  sys::DeleteFromSignal(lockPath);
  held = 0;
}

}  // namespace platform
