#include "platform/run_guard.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform/console/keyboard.h"
#include "platform/fatal_signals.h"
#include "platform/files/held_file.h"
#include "platform/files/lock_file.h"
#include "platform/files/sys.h"
#include "platform/files/temp_files.h"
#include "platform/handler_state.h"
#include "platform/hold_signals.h"

namespace platform {
namespace {

// Room for the report of a run that runs out of memory: the names as shown, the words, the
// exception itself. A new-handler has no argument to find it by, so it is the process's.
constexpr std::size_t ReportRoom = 256 * 1024;
void* reportRoom = nullptr;
bool roomTried = false;
bool roomSpent = false;

// The first allocation that fails frees the room and ends the run as out of memory: what comes
// after, the report, then has the room to be made. Once it is spent, a failure stands as it
// would without the handler. A process that never had the room may not even have what throwing
// takes: it ends at once, as a handler ends it.
void OnOutOfMemory() {
  if (reportRoom != nullptr) {
    std::free(reportRoom);
    reportRoom = nullptr;
    roomSpent = true;
    throw std::bad_alloc();
  }
  const char* words = handlerState.Words.OutOfMemory;
  if (roomSpent || words == nullptr) throw std::bad_alloc();
  EndAsAHandlerDoes(words, ErrorNumber(ENOMEM, FileOp::Read));
}

}  // namespace

FailedCall SettleRunFiles(System& system) {
  FailedCall failed;
  auto note = [&failed](int err, FileOp op, const char* name) {
    if (err != 0 && failed.Errno == 0) failed = {err, op, name};
  };
  HandlerState& kept = handlerState;
  if (kept.Settled.load()) return failed;
  AbandonTemporaries(system);
  if (CurrentScenarioPlace() == ScenarioPlace::InBackup) {
    note(PutScenarioBack(system), FileOp::Rename, kept.BackupName);
    if (CurrentScenarioPlace() == ScenarioPlace::BackInPlace)
      note(FlushFolder(system, kept.Folder), FileOp::Flush, kept.ScenarioName);
  }
  if (OlderBackupAside()) {
    switch (CurrentScenarioPlace()) {
      case ScenarioPlace::Untouched:
      case ScenarioPlace::BackInPlace:
        if (RenameNoReplace(system, kept.OlderName, kept.BackupName) != 0) {
          note(errno, FileOp::Rename, kept.OlderName);
          break;
        }
        SetOlderBackupAside(false);
        note(FlushFolder(system, kept.Folder), FileOp::Flush, kept.BackupName);
        break;
      case ScenarioPlace::Rewritten:
        // One generation: the backup is the scenario as it was before this run now.
        if (system.Delete(kept.OlderName) != 0 && errno != ENOENT) {
          note(errno, FileOp::Delete, kept.OlderName);
          break;
        }
        SetOlderBackupAside(false);
        break;
      default:
        // Its name is the scenario's, or another program's file's: it waits where the report
        // says.
        break;
    }
  }
  note(ReleaseLockFile(system), FileOp::Delete, kept.LockPath);
  SettleScenarioPlace();
  return failed;
}

void SettleRunFilesFromSignal() {
  // The real system holds nothing: a handler may make one of its own.
  sys::RealSystem direct;
  SettleRunFiles(direct);
}

void ReserveReportRoom() {
  if (roomTried) return;
  roomTried = true;
  reportRoom = std::malloc(ReportRoom);
  std::set_new_handler(OnOutOfMemory);
}

RunGuard::RunGuard(Handlers handlers) : installed_(handlers == Handlers::Install) {
  // A new run: nothing of it is settled, nothing named yet.
  SetScenarioPlace(ScenarioPlace::Unknown);
  if (installed_) {
    InstallBreakHandler();
    InstallFatalSignalHandlers();
  }
}

RunGuard::~RunGuard() {
  if (installed_) {
    // The process ends next: a signal then ends it as the default action does, without a call
    // per signal to put that back.
    StandDownFatalSignalHandlers();
    RemoveBreakHandler();
  }
}

std::optional<RunEnded> RunGuard::Settle(System& system) {
  FailedCall failed;
  {
    HoldSignals held;
    failed = SettleRunFiles(system);
  }
  if (failed.Errno == 0) return std::nullopt;
  try {
    RunTimeError(failed.Errno, failed.Op, failed.Name);
  } catch (const RunEnded& end) {
    return end;
  }
}

}  // namespace platform
