// The backup: the scenario is moved to its backup name before anything reads it, so that the
// backup always holds the scenario as it was, and leaving without changes is one rename back.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/system.h"

namespace driver {

// The file's own name (after the last "/") less its last four characters, whatever they are,
// plus ".bak", in the scenario's folder.
std::string BackupNameFor(std::string_view scenarioName);

// The lock file that stands in for a lock where the file system keeps none: the backup's name
// with ".lock" for ".bak" (scen.lock for scen.ini), so that every scenario that would share
// the backup shares the lock file too.
std::string LockNameFor(std::string_view scenarioName);

// Holds the scenario (one run per scenario: its lock keeps other runs away until this one ends),
// deletes an older backup that no other run holds, and renames the scenario to BackupName;
// binds InFile to the backup and OutFile to ScenarioName. Refused (exit code 1) before any file
// is touched: a name that would be its own backup or whose temporary name would be too long,
// and a scenario or backup that another run holds.
void MakeBackup(platform::System& system);

}  // namespace driver
