// The scenario's files and their roles (see Scenario): the moves that put the backup back.
#pragma once

#include <string_view>

#include "scenario/scenario.h"

namespace scenario {

// Renames the backup (closed) back to the scenario's name: the scenario is as it was before the
// run. Used by every exit that writes nothing. A backup that another program has changed since
// the passes first read it (`when` says when) stays where it is, and the run ends as for a
// rewrite made from a changed backup.
void MoveBackupBack(Scenario& scenario, std::string_view when);

// The names the report of an abrupt end gives, as they become known; the scenario untouched.
// False when they are too long for the handlers of an abrupt end to keep whole.
bool NoteScenarioNames(const Scenario& scenario);

}  // namespace scenario
