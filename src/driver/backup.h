// The backup: the scenario is moved to its backup name before anything reads it, so that the
// backup always holds the scenario as it was, and leaving without changes is one rename back.
#pragma once

#include <string>
#include <string_view>

namespace driver {

// ScenarioName less its last four characters, whatever they are, plus ".bak".
std::string BackupNameFor(std::string_view scenarioName);

// Deletes an older backup and renames the scenario to BackupName; binds InFile to the backup
// and OutFile to ScenarioName. A name that would be its own backup is refused (exit code 1)
// before any file is touched.
void MakeBackup();

}  // namespace driver
