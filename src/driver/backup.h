// The backup: the scenario is moved to its backup name before anything reads it, so that the
// backup always holds the scenario as it was, and leaving without changes is one rename back.
// An older backup waits aside under a name of its own until the new scenario is in place, so
// that every end that writes nothing leaves it as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"

namespace driver {

// The file's own name (after the last "/") less its last four characters, whatever they are,
// plus ".bak", in the scenario's folder.
std::string BackupNameFor(std::string_view scenarioName);

// The lock file that every run makes beside the scenario: the backup's name with ".lock" for
// ".bak" (scen.lock for scen.ini), so that every scenario that would share the backup shares
// the lock file too.
std::string LockNameFor(std::string_view scenarioName);

// Where an older backup waits during a run: the backup's name followed by ".fortix-older"
// (scen.bak.fortix-older), cut where the folder would not take it whole.
std::string OlderBackupNameFor(std::string_view scenarioName);

// Holds the scenario (one run per scenario: its lock and the lock file keep other runs away
// until this one ends), moves an older backup that no other run holds aside, and renames the
// scenario to its backup name; binds the run's Backup to the backup and its Output to the
// scenario's name. Refused, saying why and what to do (exit code 1), before any file is
// touched: a name that would be its own backup or whose temporary or lock file name would be
// too long, a scenario or backup that another run holds, and what a run that did not end left.
[[nodiscard]] Outcome MakeBackup(Run& run);

// For a scenario that does not exist: what a run on it that did not end may have left (its
// backup, an older backup aside, its lock file), a line for each, saying what to do.
std::vector<std::string> LeftByAStoppedRun(platform::System& system,
                                           const std::string& scenarioName);

}  // namespace driver
