/*
 * Renames a scenario's checked backup to the scenario's own name, and registers its file names for
 * a run's end.
 */
#include "scenario/file_roles.h"

#include "platform/files/text_file.h"
#include "platform/run_end.h"

namespace scenario {

void MoveBackupBack(Scenario& scenario, std::string_view when) {
  scenario.Backup.File().RequireUnchanged(when);
  scenario.Backup.File().MoveScenario(scenario.Name, platform::ScenarioPlace::BackInPlace);
}

bool NoteScenarioNames(const Scenario& scenario) {
  if (!platform::SetScenarioNames(scenario.Name, scenario.BackupName, scenario.OlderBackupName))
    return false;
  // Set only once the names are accepted; on false the place is not touched.
  platform::SetScenarioPlace(platform::ScenarioPlace::Untouched);
  return true;
}

}  // namespace scenario
