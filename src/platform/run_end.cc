#include "platform/run_end.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/console/keyboard.h"
#include "platform/console/shown_name.h"
#include "platform/files/sys.h"
#include "platform/files/text_file.h"
#include "platform/files/write_all.h"
#include "platform/hold_signals.h"
#include "platform/run_end_os.h"

namespace platform {
namespace {

// The names, the place and the backup live in handlerState, where a signal handler can read
// them (a Windows handler from a thread of its own). They change only with the termination
// signals held back, so a handler never sees half of a change.

using Pieces = const char* (*)(ScenarioPlace place, int index);

// The whereabouts piece `index` of `at` by `words`, a name filled in; null past the last.
const char* Piece(Pieces words, ScenarioPlace at, int index) {
  const char* piece = words == nullptr ? nullptr : words(at, index);
  if (piece == nullptr || piece[0] == '\0' || piece[1] != '\0') return piece;
  if (piece[0] == ReportWords::ScenarioPiece[0]) return handlerState.ShownScenario;
  if (piece[0] == ReportWords::BackupPiece[0]) return handlerState.ShownBackup;
  if (piece[0] == ReportWords::OlderPiece[0]) return handlerState.ShownOlder;
  return piece;
}

// The lines that say where the files are: the scenario's, then the older backup's while it
// waits aside: `append` takes them piece by piece, `end` ends each but the last.
template <typename Append, typename End>
void EachWhereaboutsLine(Append append, End end) {
  const ScenarioPlace at = CurrentScenarioPlace();
  if (Piece(handlerState.Words.Whereabouts, at, 0) == nullptr) return;
  for (int i = 0; const char* piece = Piece(handlerState.Words.Whereabouts, at, i); ++i)
    append(piece);
  if (!OlderBackupAside()) return;
  end();
  for (int i = 0; const char* piece = Piece(handlerState.Words.OlderWhereabouts, at, i); ++i)
    append(piece);
}

// A run ending now, from the report's first line: where the scenario is goes with it.
[[noreturn]] void EndWith(int exitCode, std::string what) {
  throw RunEnded{exitCode, std::move(what), ScenarioWhereabouts()};
}

const ReportWords& Words() {
  // The driver sets the words before anything can fail: ending a run without them is a bug.
  if (handlerState.Words.RunTimeError == nullptr) std::abort();
  return handlerState.Words;
}

void CopyName(char* to, std::string_view name, std::size_t room = SignalNameRoom) {
  std::size_t n = std::min(name.size(), room - 1);
  if (n > 0) std::memcpy(to, name.data(), n);  // an empty view may hold no pointer at all
  to[n] = '\0';
}

// Whether the held backup is no longer as the passes first read it, or its name no longer names
// it: 0 and `changed`/`removed` set or not, or the errno of a look-up that failed.
int CheckSource(System& system, bool& changed, bool& removed) {
  changed = removed = false;
  if (!handlerState.SourceNoted.load()) return 0;
  FileStatus held, named;
  if (system.Status(handlerState.SourceFile, held) < 0) return errno;
  if (system.StatusOf(handlerState.BackupName, named) < 0) {
    if (errno != ENOENT && errno != ENOTDIR) return errno;
    changed = removed = true;
    return 0;
  }
  changed = !(held.Identity == handlerState.SourceIdentity) ||
            !named.Identity.SameFileAs(held.Identity);
  return 0;
}

}  // namespace

std::string RunEnded::Report() const {
  if (What.empty()) return {};
  return Whereabouts.empty() ? What : What + Whereabouts + "\n";
}

void RunTimeError(int errnoValue, FileOp op, std::string_view fileName) {
  const int number = ErrorNumber(errnoValue, op);
  const std::string shown = fileName.empty() ? std::string() : ShownName(fileName);
  const std::string systemText = errnoValue != 0 ? sys::ErrorText(errnoValue) : std::string();
  EndWith(number, Words().RunTimeError(number, op, shown, systemText));
}

void RunTimeError(const FileError& error, FileOp op, std::string_view fileName) {
  RunTimeError(error.Code(), op, fileName);
}

void SourceChanged(System& system, std::string_view fileName, std::string_view when) {
  // Another program is using the file, as far as this run is concerned: access denied.
  constexpr int number = 5;
  // A name that names nothing now: the file is gone, not changed, and the report points there.
  FileStatus named;
  const bool removed = system.StatusOf(std::string(fileName).c_str(), named) < 0 &&
                       (errno == ENOENT || errno == ENOTDIR);
  if (CurrentScenarioPlace() == ScenarioPlace::InBackup)
    SetScenarioPlace(removed ? ScenarioPlace::BackupRemoved : ScenarioPlace::BackupChanged);
  EndWith(number, Words().SourceChanged(number, ShownName(fileName), removed, when));
}

void BreakRun() { EndWith(255, Words().Break(BreakKeyName)); }

int ErrorNumber(int errnoValue, FileOp op) {
  if (os::IsOverQuota(errnoValue)) return 101;  // as a full disk
  switch (errnoValue) {
    case ENOENT:
      // Creating a file can miss only its folder.
      return op == FileOp::OpenWrite ? 3 : 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR:
    case ENODEV:
    case ENXIO:
    case EBUSY:
    case ETXTBSY: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EXDEV: return 17;
    case ENOSPC:
    case EFBIG: return 101;
  }
  // EIO and whatever else: a failed transfer is a disk error in its direction (close reports
  // write errors the kernel deferred); any other operation was refused.
  switch (op) {
    case FileOp::Read:
    case FileOp::KeyRead: return 100;
    case FileOp::Write:
    case FileOp::Flush:
    case FileOp::Close:
    case FileOp::ConsoleWrite: return 101;
    default: return 5;
  }
}

bool SetScenarioNames(std::string_view scenario, std::string_view backup,
                      std::string_view older) {
  // A handler that renamed with a cut name would move the scenario to a name the user never
  // gave, or fail to put it back.
  if (scenario.size() >= SignalNameRoom || backup.size() >= SignalNameRoom ||
      older.size() >= SignalNameRoom)
    return false;
  // Worked out now: a handler has no room to make it. All three names are in this folder.
  const std::string folder = FolderOf(std::string(scenario));
  HoldSignals held;
  CopyName(handlerState.ScenarioName, scenario);
  CopyName(handlerState.BackupName, backup);
  CopyName(handlerState.OlderName, older);
  CopyName(handlerState.Folder, folder);
  CopyName(handlerState.ShownScenario, ShownName(scenario), ShownNameRoom);
  CopyName(handlerState.ShownBackup, ShownName(backup), ShownNameRoom);
  CopyName(handlerState.ShownOlder, ShownName(older), ShownNameRoom);
  return true;
}

void SetScenarioPlace(ScenarioPlace at) {
  if (at == ScenarioPlace::Unknown) {
    handlerState.Settled.store(0);
    handlerState.OlderAside.store(0);
  }
  handlerState.Place.store(static_cast<int>(at));
}

void SetOlderBackupAside(bool aside) { handlerState.OlderAside.store(aside ? 1 : 0); }

bool OlderBackupAside() { return handlerState.OlderAside.load() != 0; }

void SettleScenarioPlace() { handlerState.Settled.store(1); }

void NoteScenarioSource(FileHandle held, const FileIdentity& firstRead) {
  handlerState.SourceNoted.store(0);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  handlerState.SourceFile = held;
  handlerState.SourceIdentity = firstRead;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  handlerState.SourceNoted.store(held.Open() ? 1 : 0);
}

int PutScenarioBack(System& system) {
  if (handlerState.Settled.load() || CurrentScenarioPlace() != ScenarioPlace::InBackup) return 0;
  // As before placing a rewrite: the file read is as it was, and still under the backup name.
  // One that cannot be looked at is left where the report says it is.
  bool changed = false, removed = false;
  if (const int err = CheckSource(system, changed, removed); err != 0) return err;
  if (changed) {
    SetScenarioPlace(removed ? ScenarioPlace::BackupRemoved : ScenarioPlace::BackupChanged);
    return 0;
  }
  if (RenameNoReplace(system, handlerState.BackupName, handlerState.ScenarioName) != 0)
    return errno;
  SetScenarioPlace(ScenarioPlace::BackInPlace);
  return 0;
}

ScenarioPlace CurrentScenarioPlace() {
  return static_cast<ScenarioPlace>(handlerState.Place.load());
}

std::string ScenarioWhereabouts() {
  std::string text;
  EachWhereaboutsLine([&text](const char* piece) { text += piece; }, [&text] { text += '\n'; });
  return text;
}

void WriteWhereaboutsFromSignal(FileHandle stream) {
  bool any = false;
  auto end = [stream] { WriteAllFromSignal(stream, "\n", 1); };
  EachWhereaboutsLine(
      [stream, &any](const char* piece) {
        any = true;
        WriteAllFromSignal(stream, piece, std::strlen(piece));
      },
      end);
  if (any) end();
}

void SetReportWords(const ReportWords& words) {
  const ReportWords& now = handlerState.Words;
  // Given again by a second entry into the program: nothing to hold the signals back for.
  if (now.Whereabouts == words.Whereabouts && now.OlderWhereabouts == words.OlderWhereabouts &&
      now.RunTimeError == words.RunTimeError && now.SourceChanged == words.SourceChanged &&
      now.Break == words.Break && now.OutOfMemory == words.OutOfMemory)
    return;
  HoldSignals held;
  handlerState.Words = words;
}

void WriteReport(const std::string& report) {
  // Standard error is the last place to tell anything: a failure there is not reported.
  if (!report.empty()) WriteAllTo(StandardError(), report);
}

}  // namespace platform
