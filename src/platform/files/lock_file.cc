#include "platform/files/lock_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/files/sys.h"
#include "platform/files/text_file.h"
#include "platform/files/write_all.h"
#include "platform/handler_state.h"
#include "platform/hold_signals.h"
#include "platform/run_end.h"

namespace platform {
namespace {

// The lock file this run made is kept in handlerState, where a signal handler can reach it.
char (&lockPath)[HandlerPathRoom] = handlerState.LockPath;
std::atomic<int>& held = handlerState.LockHeld;

}  // namespace

FileError TakeLockFile(System& system, const std::string& path, std::string_view scenario) {
  if (path.size() >= std::min(sys::PathLimit(), HandlerPathRoom) ||
      path.size() - FileNameStart(path) > sys::NameLimit())
    return FileError(ENAMETOOLONG);
  FileHandle file;
  {
    // Made and noted together, so that a signal handler never misses it.
    HoldSignals holding;
    file = system.CreateNew(path.c_str());
    if (!file.Open()) return FileError(errno);
    std::memcpy(lockPath, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    held = 1;
  }
  const int err = WriteAll(
      [&](const char* p, std::size_t n) { return system.Write(file, p, n); }, scenario.data(),
      scenario.size());
  // What it holds only tells more about a run that did not end: a close that fails loses
  // nothing the lock needs.
  system.Close(file);
  if (err != 0) {
    {
      HoldSignals holding;
      ReleaseLockFile(system);
    }
    RunTimeError(err, FileOp::Write, path);
  }
  return {};
}

std::string LockFileScenario(System& system, const std::string& path) {
  const FileHandle file = system.OpenForReading(path.c_str());
  if (!file.Open()) return {};
  std::string name(sys::NameLimit() + 1, '\0');
  const std::int64_t got = system.Read(file, name.data(), name.size());
  system.Close(file);  // read-only: nothing to lose
  // No more than one file's own name: anything else is not what a run of Fortix wrote.
  if (got <= 0 || static_cast<std::size_t>(got) > sys::NameLimit()) return {};
  name.resize(static_cast<std::size_t>(got));
  if (name.find_first_of(std::string_view("/\0", 2)) != std::string::npos) return {};
  return name;
}

int ReleaseLockFile(System& system) {
  if (!held) return 0;
  // Not tried again whatever happens: a lock file that stays is the next run's to report.
  held = 0;
  if (system.Delete(lockPath) < 0 && errno != ENOENT) return errno;
  return 0;
}

}  // namespace platform
