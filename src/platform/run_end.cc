#include "platform/run_end.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/console/keyboard.h"
#include "platform/console/shown_name.h"
#include "platform/files/sys.h"
#include "platform/files/write_all.h"
#include "platform/hold_signals.h"
#include "platform/run_end_os.h"

namespace platform {
namespace {

// The names and the place, where a signal handler can read them: plain arrays and lock-free
// atomics, which a Windows handler reads from a thread of its own. They change only with the
// termination signals held back, so a handler never sees half of a change.
char scenarioName[SignalNameRoom];
char backupName[SignalNameRoom];
// As the reports show them (ShownName): up to four bytes for each byte of a name.
constexpr std::size_t ShownRoom = 4 * SignalNameRoom;
char shownScenario[ShownRoom];
char shownBackup[ShownRoom];
std::atomic<int> place{static_cast<int>(ScenarioPlace::Unknown)};
std::atomic<int> settled{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The backup the passes read, and how they first found it; noted only once both are in place.
FileHandle sourceFile;
FileIdentity sourceIdentity;
std::atomic<int> sourceNoted{0};

const char* ErrorText(int number) {
  switch (number) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "file access denied";
    case 6: return "invalid file handle";
    case 8: return "not enough memory";
    case 17: return "not same device";
    case 100: return "disk read error";
    case 101: return "disk write error";
  }
  return "unknown error";
}

// What the report says was being done, before the file's name.
const char* Doing(FileOp op) {
  switch (op) {
    case FileOp::OpenRead: return "opening";
    case FileOp::OpenWrite: return "creating";
    case FileOp::Read: return "reading";
    case FileOp::Write: return "writing";
    case FileOp::Flush: return "flushing";
    case FileOp::Close: return "closing";
    case FileOp::Rename: return "renaming";
    case FileOp::Delete: return "deleting";
    case FileOp::ConsoleWrite: return "writing to the screen";
    case FileOp::KeyRead: return "reading the keyboard";
  }
  return "using";
}

// The whereabouts line in pieces: text, scenario name, text, backup name, ... A handler writes
// the pieces one after another; the driver joins them.
struct Pieces {
  const char* Part[5] = {};
};
Pieces PiecesFor(ScenarioPlace at) {
  switch (at) {
    case ScenarioPlace::Unknown: return {};
    case ScenarioPlace::Untouched:
      return {{"Your scenario ", shownScenario, " has not been changed."}};
    case ScenarioPlace::InBackup:
      return {{"Your scenario is safe as ", shownBackup, "; rename it to ", shownScenario,
               " to use it again."}};
    case ScenarioPlace::BackInPlace:
      return {{"Your scenario ", shownScenario, " is back under its own name, unchanged."}};
    case ScenarioPlace::Rewritten:
      return {{"The new scenario is ", shownScenario, "; the old one is kept as ", shownBackup,
               "."}};
    case ScenarioPlace::BackupChanged:
      return {{"Nothing has been written. Your scenario is ", shownBackup,
               " as the other program left it; rename it to ", shownScenario,
               " to use it again."}};
    case ScenarioPlace::BackupRemoved:
      return {{"Nothing has been written. Your scenario was ", shownBackup,
               ", which another program has removed or renamed; ", shownScenario,
               " does not exist."}};
  }
  return {};
}

// A run ending now, from the report's first line: where the scenario is goes with it.
[[noreturn]] void EndWith(int exitCode, std::string what) {
  throw RunEnded{exitCode, std::move(what), ScenarioWhereabouts()};
}

void CopyName(char* to, std::string_view name, std::size_t room = SignalNameRoom) {
  std::size_t n = std::min(name.size(), room - 1);
  std::memcpy(to, name.data(), n);
  to[n] = '\0';
}

}  // namespace

std::string RunEnded::Report() const {
  if (What.empty()) return {};
  return Whereabouts.empty() ? What : What + Whereabouts + "\n";
}

void EndRun(int exitCode) { throw RunEnded{exitCode, "", ""}; }

void RunTimeError(int errnoValue, FileOp op, std::string_view fileName) {
  int number = ErrorNumber(errnoValue, op);
  std::string report = "Fortix: run-time error " + std::to_string(number) + " (" +
                       ErrorText(number) + ") while " + Doing(op);
  if (!fileName.empty()) {
    // The console's streams are not files the user named: they go in brackets after the verb.
    bool console = op == FileOp::ConsoleWrite || op == FileOp::KeyRead;
    report.append(console ? " (" : " ").append(ShownName(fileName)).append(console ? ")" : "");
  }
  if (errnoValue != 0) report.append(": ").append(sys::ErrorText(errnoValue));
  report += '\n';
  EndWith(number, std::move(report));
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
  std::string report = "Fortix: run-time error " + std::to_string(number) + " (" +
                       ErrorText(number) + ") while reading " + ShownName(fileName) +
                       ": another program " + (removed ? "removed" : "changed") + " it " +
                       std::string(when) + "\n";
  EndWith(number, std::move(report));
}

void BreakRun() { EndWith(255, std::string("Fortix: stopped by ") + BreakKeyName + ".\n"); }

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

bool SetScenarioNames(std::string_view scenario, std::string_view backup) {
  // A handler that renamed with a cut name would move the scenario to a name the user never
  // gave, or fail to put it back.
  if (scenario.size() >= SignalNameRoom || backup.size() >= SignalNameRoom) return false;
  HoldSignals held;
  CopyName(scenarioName, scenario);
  CopyName(backupName, backup);
  CopyName(shownScenario, ShownName(scenario), ShownRoom);
  CopyName(shownBackup, ShownName(backup), ShownRoom);
  return true;
}

void SetScenarioPlace(ScenarioPlace at) {
  if (at == ScenarioPlace::Unknown) settled.store(0);
  place.store(static_cast<int>(at));
}

void SettleScenarioPlace() { settled.store(1); }

void NoteScenarioSource(FileHandle held, const FileIdentity& firstRead) {
  sourceNoted.store(0);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  sourceFile = held;
  sourceIdentity = firstRead;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  sourceNoted.store(held.Open() ? 1 : 0);
}

bool PutScenarioBackFromSignal() {
  if (settled.load() || CurrentScenarioPlace() != ScenarioPlace::InBackup) return false;
  if (sourceNoted.load()) {
    // As before placing a rewrite: the file read is as it was, and still under the backup name.
    // One that cannot be looked at is left where the report says it is.
    FileStatus held, named;
    if (sys::StatusFromSignal(sourceFile, held) < 0) return false;
    const bool gone = sys::StatusOfFromSignal(backupName, named) < 0;
    if (gone && errno != ENOENT && errno != ENOTDIR) return false;
    if (!(held.Identity == sourceIdentity) || gone || !named.Identity.SameFileAs(held.Identity)) {
      SetScenarioPlace(ScenarioPlace::BackupChanged);
      return false;
    }
  }
  if (sys::RenameNoReplaceFromSignal(backupName, scenarioName) != 0) return false;
  SetScenarioPlace(ScenarioPlace::BackInPlace);
  return true;
}
bool ScenarioPlaceSettled() { return settled.load() != 0; }

ScenarioPlace CurrentScenarioPlace() { return static_cast<ScenarioPlace>(place.load()); }

std::string ScenarioWhereabouts() {
  std::string text;
  for (const char* part : PiecesFor(CurrentScenarioPlace()).Part)
    if (part != nullptr) text += part;
  return text;
}

const char* ScenarioNameForSignal() { return scenarioName; }
const char* BackupNameForSignal() { return backupName; }

void WriteWhereaboutsFromSignal(FileHandle stream) {
  const Pieces pieces = PiecesFor(CurrentScenarioPlace());
  if (pieces.Part[0] == nullptr) return;
  for (const char* part : pieces.Part)
    if (part != nullptr) WriteAllFromSignal(stream, part, std::strlen(part));
  WriteAllFromSignal(stream, "\n", 1);
}

void WriteReport(const std::string& report) {
  // Standard error is the last place to tell anything: a failure there is not reported.
  if (!report.empty()) WriteAllTo(StandardError(), report);
}

}  // namespace platform
