// The one reading pass over the backup. It reads the file once, from its first line to its end,
// and keeps what it reads: the player's side (the last line that contains "Player="), every line
// of the first [Structures] section with its owner, the cells of the first [Base] section's lines,
// and what the game itself makes of the file: its player, and the entries it reads from [Base]
// (the game's own rules find that section and its keys, which may differ). Only then,
// with the player's side final, it fills the table with the structures that side does not own,
// marks those whose cell the old section names, keeps the old entries on cells without a listed
// structure, and numbers the marked rows so that the old section's order survives.
#pragma once

#include <cstdint>
#include <string>

#include "scenario/scenario.h"

namespace scenario {

// What the run says about the pass, in this order: the player's side, the structures found, and
// how many of them the old section names.
struct ScenarioRead {
  std::string Player;            // field 2 of the last "Player=" line, as written
  bool StructuresFound = false;  // when false, nothing else was filled
  // Every base line of 11 or more characters, not a comment, counts each entry on its cell
  // (field 3 read as a coordinate), however often the cell is named.
  std::int64_t Matches = 0;
};

// Fills scenario.Player, Table, Kept, Order and BaseSide from the backup. A backup without a
// [Structures] section ends the run if another program changed it meanwhile: then the section is
// gone because the file was cut, not because the scenario lacks it.
ScenarioRead ReadScenario(Scenario& scenario);

}  // namespace scenario
