// The three reading passes over the backup: the player's side, the structures the player does
// not own, and the cells that the old [Base] section already names. Each opens the backup at its
// first line, reads what it needs, closes it and gives what it found; the caller says so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "scenario/scenario.h"

namespace scenario {

// The last line containing "Player=" (case-sensitive, anywhere in the line) gives field 2: the
// side as written, which is returned; scenario.Player gets it upper-cased.
std::string ReadPlayer(Scenario& scenario);

// Fills scenario.Table from the first [Structures] section; false when there is none (in the
// backup as the passes first read it: a backup changed since ends the run).
bool ReadStructures(Scenario& scenario);

// Sets Rebuild on every entry whose cell a line of the first [Base] section names, and gives how
// many entries it marked. `showMatches` is told the count so far whenever a read may follow that
// could fail, and at the end when it changed, so that what it shows is true at every instant.
using MatchesShown = std::function<void(std::int64_t matches)>;
std::int64_t ReadBase(Scenario& scenario, const MatchesShown& showMatches);

}  // namespace scenario
