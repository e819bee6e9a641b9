#include "scenario/file_roles.h"

#include "platform/files/text_file.h"
#include "platform/run_end.h"

namespace scenario {

std::string ScenarioName;
std::string BackupName;
platform::LineReader InFile;
platform::AtomicWriter OutFile;

void MoveBackupBack(std::string_view when) {
  InFile.File().RequireUnchanged(when);
  InFile.File().MoveScenario(ScenarioName, platform::ScenarioPlace::BackInPlace);
}

bool NoteScenarioNames() {
  if (!platform::SetScenarioNames(ScenarioName, BackupName)) return false;
  platform::SetScenarioPlace(platform::ScenarioPlace::Untouched);
  return true;
}

}  // namespace scenario
