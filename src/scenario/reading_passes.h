// The three reading passes over the backup: the player's side, the structures the player does
// not own, and the cells that the old [Base] section already names. Each opens InFile at its
// first line, reads what it needs, closes it and prints one progress line.
#pragma once

#include <string>

#include "platform/console/console.h"

namespace scenario {

extern std::string PlayerName;  // upper-cased once ReadPlayer has run

// The last line containing "Player=" (case-sensitive, anywhere in the line) gives field 2.
// Prints "Player is " and the side as written.
void ReadPlayer(platform::Console& console);

// Fills the structure table from the first [Structures] section. Without one, prints
// "[Structures] section not found in ini-file", moves the backup back and ends the run (1).
void ReadStructures(platform::Console& console);

// Sets Rebuild on every entry whose cell a line of the first [Base] section names; keeps the
// console row "Found N structure(s) already in the base section" up to date at every match.
void ReadBase(platform::Console& console);

// Empties the table and the player's side (start-up state; for tests).
void ResetScenarioState();

}  // namespace scenario
