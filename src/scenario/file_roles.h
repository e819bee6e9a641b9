// The scenario's files and their roles. The scenario is never edited in place: the driver moves
// it to the backup name, every reading pass reads the backup through InFile, and the writer
// creates the new scenario through OutFile. Program-wide for the whole run.
#pragma once

#include <string>

#include "platform/text_file.h"

namespace scenario {

extern std::string ScenarioName;  // from the command line, always containing ".ini"
extern std::string BackupName;    // ScenarioName less its last four characters, plus ".bak"
extern platform::TextFile InFile;   // bound to BackupName once the backup is made
extern platform::TextFile OutFile;  // bound to ScenarioName

// Renames the backup (InFile, closed) back to ScenarioName: the scenario is as it was before the
// run. Used by every exit that writes nothing.
void MoveBackupBack();

// Where the user's scenario is now, for the report of a run that ends abruptly.
void NoteScenarioUntouched();
void NoteScenarioInBackup();
void NoteScenarioRestored();
void NoteScenarioRewritten();

}  // namespace scenario
