// What the handlers that end a run from outside must reach: a signal handler on POSIX, and on
// Windows a console-control handler on a thread of its own. Neither is given anything by the
// program, so this lives in static storage; of what a run has, nothing else does (the draw of
// temporary names and curses' output callback are the process's, and say why where they are).
// Each system's own part (saved handlers, the terminal's mode) sits beside it in that system's
// folder.
//
// A handler may come at any instant: every field is a fixed array or a lock-free atomic, none
// allocates, and a field a handler reads changes with the requests to stop held back
// (HoldSignals) or is published last, so that a handler never sees half of a change.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files/file_types.h"

namespace platform {

// Room for a name where the handlers read it: the UTF-8 of the longest Windows path (32,767
// UTF-16 units of at most 3 bytes each), which is also far more than POSIX systems take.
constexpr std::size_t SignalNameRoom = 3 * 32767 + 1;
// As the reports show a name (ShownName): up to four bytes for each byte of it.
constexpr std::size_t ShownNameRoom = 4 * SignalNameRoom;
// Room for the path of a temporary or of the lock file.
constexpr std::size_t HandlerPathRoom = 32 * 1024;

class Display;
enum class FileOp;
enum class ScenarioPlace;

// The words of the reports: the driver owns them and sets them before anything can fail
// (SetReportWords). Functions, not tables, so that the words take no writable storage.
struct ReportWords {
  // The whereabouts line of `place` by pieces, `index` from 0: text, then a name (ScenarioPiece,
  // BackupPiece or OlderPiece stand for the names as shown), text, ...; null past the last. A
  // signal handler calls it: it only returns literals. Unknown has no pieces.
  const char* (*Whereabouts)(ScenarioPlace place, int index);
  // The same for the line that follows it while an older backup waits aside, by where the
  // scenario is.
  const char* (*OlderWhereabouts)(ScenarioPlace place, int index);
  // A failed operation: its DOS-style error number, what was being done, the file's name as
  // shown (empty: none), and the system's own words for the error (empty: none).
  std::string (*RunTimeError)(int number, FileOp op, std::string_view shownName,
                              std::string_view systemText);
  // The file a rewrite is made from changed (or was `removed`) `when`.
  std::string (*SourceChanged)(int number, std::string_view shownName, bool removed,
                               std::string_view when);
  // Ctrl-Break, by the key's name.
  std::string (*Break)(std::string_view keyName);
  // Memory ran out where not even the room for the report was there: the line said before
  // where the files are, with its line end.
  const char* OutOfMemory;

  static constexpr char ScenarioPiece[] = "\x01";
  static constexpr char BackupPiece[] = "\x02";
  static constexpr char OlderPiece[] = "\x03";
};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<Display*>::is_always_lock_free);

struct HandlerState {
  // The user's scenario: its names, the folder that holds them, and where it is now (a
  // ScenarioPlace). An older backup waits under OlderName while OlderAside is set.
  char ScenarioName[SignalNameRoom];
  char BackupName[SignalNameRoom];
  char OlderName[SignalNameRoom];
  char Folder[SignalNameRoom];
  char ShownScenario[ShownNameRoom];
  char ShownBackup[ShownNameRoom];
  char ShownOlder[ShownNameRoom];
  std::atomic<int> Place;
  std::atomic<int> OlderAside;
  std::atomic<int> Settled;
  // The backup the passes read, and how they first found it; noted only once both are in place.
  // Zero until then, as every field here, so that the whole state takes no room in the binary.
  FileHandle SourceFile{0};
  FileIdentity SourceIdentity{0, 0, 0, 0, 0};
  std::atomic<int> SourceNoted;
  // The words of the reports: set at start with the requests to stop held back, null until then.
  ReportWords Words;

  // Temporaries not yet renamed into place: which slots are in use, side by side, so that a
  // look at all of them touches one page rather than one page each; and their paths.
  static constexpr std::size_t TempSlots = 16;
  std::atomic<int> TempUsed[TempSlots];
  char TempPaths[TempSlots][HandlerPathRoom];

  // The lock file this run made.
  char LockPath[HandlerPathRoom];
  std::atomic<int> LockHeld;

  // A break request (Ctrl-C, Ctrl-Break) not yet seen by the program's thread.
  std::atomic<int> BreakPending;

  // The terminal back end while it has the terminal, for a handler, or exit(), to put the
  // terminal back; and whether exit() has been asked to (StopAtExit).
  std::atomic<Display*> Terminal;
  bool StopAtExitRegistered;
};

extern constinit HandlerState handlerState;

}  // namespace platform
