// Ending a run abruptly. The ends the user is told about in the run's own words (Esc, a refused
// name, a missing section) are returned by the stages; what cuts a run short — a failed file or
// console operation, Ctrl-Break — is one exception that unwinds to the program entry, so the
// terminal can be put back on the way out and tests can run a stage in-process and see how it
// ended.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files/file_error.h"
#include "platform/files/file_types.h"
#include "platform/files/system.h"
#include "platform/handler_state.h"

namespace platform {

struct RunEnded {
  int ExitCode = 0;
  std::string What;         // what ended the run, with its line end
  std::string Whereabouts;  // where the user's scenario was then, or empty

  // The report for standard error once the screen is restored: what ended the run, then where
  // the scenario is.
  std::string Report() const;
};

// What was being done when an operation failed; picks the error number when errno alone
// does not (an I/O error is a read error on a read and a write error on a write).
enum class FileOp {
  OpenRead,
  OpenWrite,
  Read,
  Write,
  Flush,
  Close,
  Rename,
  Delete,
  ConsoleWrite,
  KeyRead,
};

// Takes the words of the reports; kept for the rest of the process.
void SetReportWords(const ReportWords& words);

// A failed operation: ends the run with the DOS-style error number as exit code.
[[noreturn]] void RunTimeError(int errnoValue, FileOp op, std::string_view fileName);
[[noreturn]] void RunTimeError(const FileError& error, FileOp op, std::string_view fileName);

// The file a rewrite is made from is no longer the one the passes read: another program changed
// or replaced it `when` ("while the list was shown"), or removed it: the report says which. Ends
// the run as a run-time error; the caller has written nothing.
[[noreturn]] void SourceChanged(System& system, std::string_view fileName,
                                std::string_view when);

// Ctrl-Break: exit code 255, nothing restored.
[[noreturn]] void BreakRun();

// The DOS-style number for an errno: 2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 100 disk read error, 101 disk write error, ...
int ErrorNumber(int errnoValue, FileOp op);

// Where the user's scenario is now: the last line of every report of an abrupt end. Kept true
// at every instant, for signal handlers too: whatever moves the scenario changes the place with
// the termination signals held back (see HoldSignals).
enum class ScenarioPlace {
  Unknown,        // no scenario named yet: the report says nothing
  Untouched,      // under its own name, as it was
  InBackup,       // only under the backup name
  BackInPlace,    // moved back from the backup name, unchanged
  Rewritten,      // the new scenario under its own name, the old one as the backup
  BackupChanged,  // the backup was changed by another program and nothing was written
  BackupRemoved,  // the backup was removed (or renamed) by another program; nothing written
};
// The names the texts give, and the name an older backup waits under while the run may still end
// without a new scenario; set before the place leaves Unknown. False, with the names left as
// they were, when one is too long for what the signal handlers keep (SignalNameRoom): such a
// name is refused before anything is touched.
bool SetScenarioNames(std::string_view scenario, std::string_view backup,
                      std::string_view older = {});
// Unknown also starts a new run: the place is no longer settled.
void SetScenarioPlace(ScenarioPlace place);
ScenarioPlace CurrentScenarioPlace();
// Whether the older backup waits under its other name; changed with the rename that moves it,
// as the place is.
void SetOlderBackupAside(bool aside);
bool OlderBackupAside();
// The run is over and its files stay as they are: a handler that comes now moves nothing and
// only says where the scenario is, as the report does.
void SettleScenarioPlace();
// The text for the current place, "" for Unknown; a second line, after a line end, says where
// an older backup waits.
std::string ScenarioWhereabouts();

// The backup as the passes first read it (`held` open for the whole run), for whoever puts it
// back at the end; NoteScenarioSource({}, {}) forgets it.
void NoteScenarioSource(FileHandle held, const FileIdentity& firstRead);

// For the end of a run, from the program's thread or from a handler: puts a scenario that is
// only under its backup name back under its own, through `system`, with the names kept for the
// handlers, allocating nothing. Not once the run is over, nor over another file that stands
// under the name meanwhile; a backup that another program has changed or removed since the
// passes read it stays as it is, and the place says so. Returns 0, also when there was nothing
// to move, or the errno of the rename that failed.
int PutScenarioBack(System& system);

// The whereabouts lines (each with its line end) written to `stream` with system calls only,
// for a handler.
void WriteWhereaboutsFromSignal(FileHandle stream);

// Writes a report to standard error (nothing for an empty one).
void WriteReport(const std::string& report);

}  // namespace platform
