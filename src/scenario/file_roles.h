// The scenario's files and their roles. The scenario is never edited in place: the driver moves
// it to the backup name, every reading pass reads the backup through InFile, and the writer
// creates the new scenario through OutFile. Program-wide for the whole run.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/text_file.h"

namespace scenario {

extern std::string ScenarioName;  // from the command line, always containing ".ini"
extern std::string BackupName;    // ScenarioName less its last four characters, plus ".bak"
// Bound to BackupName once the backup is made, and held open (and locked) from before the
// backup is made to the end of the run: every pass and the rewrite read this one file.
extern platform::LineReader InFile;
extern platform::AtomicWriter OutFile;  // bound to ScenarioName

// Renames the backup (InFile, closed) back to ScenarioName: the scenario is as it was before the
// run. Used by every exit that writes nothing. A backup that another program has changed since
// the passes first read it (`when` says when) stays where it is, and the run ends as for a
// rewrite made from a changed backup.
void MoveBackupBack(std::string_view when);

// The names the report of an abrupt end gives, as they become known; the scenario untouched.
// False when they are too long for the handlers of an abrupt end to keep whole.
bool NoteScenarioNames();

}  // namespace scenario
