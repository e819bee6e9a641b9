#include "driver/backup.h"

#include "driver/command_line.h"
#include "platform/console.h"
#include "platform/run_end.h"
#include "platform/text_file.h"
#include "scenario/file_roles.h"

namespace driver {

using scenario::BackupName;
using scenario::InFile;
using scenario::OutFile;
using scenario::ScenarioName;

std::string BackupNameFor(std::string_view scenarioName) {
  std::string_view stem = scenarioName.size() > 4 ? scenarioName.substr(0, scenarioName.size() - 4)
                                                  : std::string_view{};
  return std::string(stem) + ".bak";
}

void MakeBackup() {
  platform::Assign(InFile, ScenarioName);
  BackupName = BackupNameFor(ScenarioName);
  // Deleting "the older backup" would delete the scenario itself (scen.ini.bak, or another
  // spelling of the same file on a case-insensitive file system).
  if (BackupName == ScenarioName || platform::SameFile(ScenarioName, BackupName)) {
    platform::WriteLine(ScenarioName + " cannot be rewritten: its backup " + BackupName +
                        " would be the scenario itself");
    platform::EndRun(1);
  }
  if (FileExists(BackupName)) {
    platform::TextFile older;
    platform::Assign(older, BackupName);
    platform::Erase(older);
  }
  platform::Rename(InFile, BackupName);
  scenario::NoteScenarioInBackup();
  platform::Assign(InFile, BackupName);
  platform::Assign(OutFile, ScenarioName);
}

}  // namespace driver
