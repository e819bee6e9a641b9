/*
 * Supplies the wording of the reports on failures, breaks and where the user's files are, and
 * hands it to the platform layer as one table through UseReportWords. Errors and breaks are built
 * as whole strings. The whereabouts are given out piece by piece instead: the caller asks for
 * index 0, 1, 2 and so on until it gets null, so no memory is allocated on the way. Until
 * UseReportWords has run, the platform layer has not been given these words.
 */
#include "driver/report_words.h"

#include <cstddef>
#include <initializer_list>
#include <string>

namespace driver {
namespace {

using platform::FileOp;

// A number that is not listed is not lost: ErrorStart prints the number itself in front of this
// text, so 13 reads "run-time error 13 (unknown error)".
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

std::string ErrorStart(int number) {
  return "Fortix: run-time error " + std::to_string(number) + " (" + ErrorText(number) + ")";
}

// For 5, OpenRead, "scen.ini" and the system text "Permission denied" this gives "Fortix: run-time
// error 5 (file access denied) while opening scen.ini: Permission denied" and a line end. An empty
// name or system text is left out together with its space or colon.
std::string RunTimeError(int number, FileOp op, std::string_view shownName,
                         std::string_view systemText) {
  std::string report = ErrorStart(number) + " while " + Doing(op);
  if (!shownName.empty()) {
    // The console's streams are not files the user named: they go in brackets after the verb.
    bool console = op == FileOp::ConsoleWrite || op == FileOp::KeyRead;
    report.append(console ? " (" : " ").append(shownName).append(console ? ")" : "");
  }
  if (!systemText.empty()) report.append(": ").append(systemText);
  report += '\n';
  return report;
}

// The phrase in `when` directly follows "it", so it has to read on from there: "another program
// removed it while the list was shown".
std::string SourceChanged(int number, std::string_view shownName, bool removed,
                          std::string_view when) {
  return ErrorStart(number) + " while reading " + std::string(shownName) + ": another program " +
         (removed ? "removed" : "changed") + " it " + std::string(when) + "\n";
}

std::string Break(std::string_view keyName) {
  return "Fortix: stopped by " + std::string(keyName) + ".\n";
}

// These pieces mark the places in the lists below where a file's name belongs. The functions are
// never given the names, so filling them in is left to whoever walks the pieces.
constexpr const char* Scenario = platform::ReportWords::ScenarioPiece;
constexpr const char* Backup = platform::ReportWords::BackupPiece;
constexpr const char* Older = platform::ReportWords::OlderPiece;

// Picks piece `index` of `pieces`; null past the last.
const char* Pick(std::initializer_list<const char*> pieces, int index) {
  // The list itself lives only as long as the call, but the pointer taken from it stays good,
  // because it points to a literal or to one of the constants above.
  return index >= 0 && static_cast<std::size_t>(index) < pieces.size() ? pieces.begin()[index]
                                                                         : nullptr;
}

// Called by signal handlers too: literals only.
const char* Whereabouts(platform::ScenarioPlace place, int index) {
  using enum platform::ScenarioPlace;
  auto pick = [index](std::initializer_list<const char*> pieces) { return Pick(pieces, index); };
  switch (place) {
    case Unknown: return nullptr;  // no scenario named yet: nothing to say
    case Untouched: return pick({"Your scenario ", Scenario, " has not been changed."});
    case InBackup:
      // Index 0 gives the opening words, 1 the backup's mark, 2 the words between, 3 the
      // scenario's mark, 4 the ending, and 5 null, which ends the sentence.
      return pick({"Your scenario is safe as ", Backup, "; rename it to ", Scenario,
                   " to use it again."});
    case BackInPlace:
      return pick({"Your scenario ", Scenario, " is back under its own name, unchanged."});
    case Rewritten:
      return pick({"The new scenario is ", Scenario, "; the old one is kept as ", Backup, "."});
    case BackupChanged:
      return pick({"Nothing has been written. Your scenario is ", Backup,
                   " as the other program left it; rename it to ", Scenario,
                   " to use it again."});
    case BackupRemoved:
      return pick({"Nothing has been written. Your scenario was ", Backup,
                   ", which another program has removed or renamed; ", Scenario,
                   " does not exist."});
  }
  return nullptr;
}

// An older backup that waits aside after the scenario's line: its name is free again only once
// the scenario is under its own.
const char* OlderWhereabouts(platform::ScenarioPlace place, int index) {
  using enum platform::ScenarioPlace;
  auto pick = [index](std::initializer_list<const char*> pieces) { return Pick(pieces, index); };
  switch (place) {
    case Unknown: return nullptr;
    // Untouched can occur with an older backup aside, since MakeBackup moves that one before the
    // scenario. In these three places the backup's name is not taken by the scenario: it is under
    // its own name, or its backup has been removed or renamed.
    case Untouched:
    case BackInPlace:
    case BackupRemoved:
      return pick({"Your older backup is kept as ", Older, "; rename it back to ", Backup, "."});
    case InBackup:
    case BackupChanged:
      return pick({"Your older backup is kept as ", Older, "; rename it back to ", Backup,
                   " once that name is free."});
    // The backup's name now holds the scenario as it was before this run, so renaming the older
    // backup to it is not offered.
    case Rewritten:
      return pick({"The backup from before this run is still there as ", Older,
                   "; delete it if you no longer need it."});
  }
  return nullptr;
}

}  // namespace

// A complete line with its line end, ready to print as it stands, since building a string could
// fail again when memory has run out. Its wording repeats by hand what ErrorStart gives for 8, so
// the two have to be changed together.
const char OutOfMemoryLine[] = "Fortix: run-time error 8 (not enough memory)\n";

void UseReportWords() {
  // Designated initializers must stand in the order in which ReportWords declares its members.
  platform::SetReportWords({.Whereabouts = Whereabouts,
                            .OlderWhereabouts = OlderWhereabouts,
                            .RunTimeError = RunTimeError,
                            .SourceChanged = SourceChanged,
                            .Break = Break,
                            .OutOfMemory = OutOfMemoryLine});
}

}  // namespace driver
