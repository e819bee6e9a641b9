#include "scenario/file_roles.h"

#include "platform/run_end.h"

namespace scenario {

std::string ScenarioName;
std::string BackupName;
platform::TextFile InFile;
platform::TextFile OutFile;

void MoveBackupBack() {
  platform::Rename(InFile, ScenarioName);
  NoteScenarioRestored();
}

void NoteScenarioUntouched() {
  platform::SetScenarioWhereabouts("Your scenario " + ScenarioName + " has not been changed.");
}

void NoteScenarioInBackup() {
  platform::SetScenarioWhereabouts("Your scenario is safe as " + BackupName + "; rename it to " +
                                   ScenarioName + " to use it again.");
}

void NoteScenarioRestored() {
  platform::SetScenarioWhereabouts("Your scenario " + ScenarioName +
                                   " is back under its own name, unchanged.");
}

void NoteScenarioRewritten() {
  platform::SetScenarioWhereabouts("The new scenario is " + ScenarioName +
                                   "; the old one is kept as " + BackupName + ".");
}

}  // namespace scenario
