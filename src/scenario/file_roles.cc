#include "scenario/file_roles.h"

#include "platform/run_end.h"

namespace scenario {

std::string ScenarioName;
std::string BackupName;
platform::TextFile InFile;
platform::TextFile OutFile;

void MoveBackupBack() {
  platform::MoveScenario(InFile, ScenarioName, platform::ScenarioPlace::BackInPlace);
}

void NoteScenarioNames() {
  platform::SetScenarioNames(ScenarioName, BackupName);
  platform::SetScenarioPlace(platform::ScenarioPlace::Untouched);
}

}  // namespace scenario
