// The one owner of what a run leaves to be put right, however it ends: made first by the program,
// it installs the handlers of what would end the run from outside (which do the same on their
// own way out), and at the run's end removes the temporaries and the lock file and puts the
// scenario and an older backup back; its handlers stand down last, once the report is written.
#pragma once

#include <optional>

#include "platform/files/system.h"
#include "platform/run_end.h"

namespace platform {

// A call that failed at the end of a run: its errno (0: none), what it was doing, and the name
// as kept for the handlers.
struct FailedCall {
  int Errno = 0;
  FileOp Op = FileOp::Rename;
  const char* Name = nullptr;
};

// The end of a run's files, in this order: the temporaries of an unfinished rewrite go; a
// scenario that is only under its backup name goes back under its own (PutScenarioBack); an
// older backup that waits aside goes back under the backup name when the scenario is under its
// own again, unchanged, or is deleted once the new scenario is in place, and otherwise stays
// where the report says; the lock file goes last, with the files where they stay; from then on
// a handler moves nothing. Every move is followed by a flush of the folder. Allocates nothing
// and takes the names kept for the handlers, so that a handler makes it too, through a system
// of its own. The first call that failed, the rest done all the same; nothing once settled.
FailedCall SettleRunFiles(System& system);
// The same from a handler, through the system's own calls: a failure is not reported, the
// whereabouts say what came of it.
void SettleRunFilesFromSignal();

// Sets memory aside, first thing in the program, for the report of a run that runs out of it,
// and makes an allocation that fails free it and end the run as out of memory
// (std::bad_alloc), so that the report can still be made. Where not even that could be set
// aside, an allocation that fails ends the process at once, the files settled, with the words
// of ReportWords::OutOfMemory. Idempotent; a process that never calls it keeps the standard
// behaviour.
void ReserveReportRoom();

class RunGuard {
 public:
  // A test that runs whole runs in-process keeps the test program's own handlers.
  enum class Handlers { Install, Keep };

  // Installs the handlers (a signal that is ignored stays ignored); a new run begins.
  explicit RunGuard(Handlers handlers = Handlers::Install);
  ~RunGuard();
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

  // At the run's end, before its report, with the requests to stop held back: SettleRunFiles,
  // a failure as the run-time error it is.
  std::optional<RunEnded> Settle(System& system);

 private:
  bool installed_;
};

}  // namespace platform
