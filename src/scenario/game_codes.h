// The game's own names for what a scenario holds: the structure codes Fortix shows by name, the
// walls and civilian buildings, and the ten sides. The list shows the names, and the check and
// the list's marks go by the kinds, so both take them from here.
#pragma once

#include <string>
#include <string_view>

namespace scenario {

// Structure code, a comma and the display name; the list searches it from the first row to the
// last. The texts are kept in the table, not pointed to, so that it needs no relocation.
extern const char CodeTable[23][36];

// What the game makes of a structure code (in any case).
enum class CodeKind {
  Unknown,   // the computer player cannot build it
  Building,  // one of the code table's 23 codes or a civilian building V01 to V37
  Wall,      // SBAG, CYCL, BRIK, BARB, WOOD: turned into overlays, never counted as built
};
CodeKind KindOfCode(std::string_view code);
// V01 to V37, in any case.
bool IsCivilianBuilding(std::string_view code);
// The display name of a known code ("Construction Yard", "Civilian building", "Sandbag wall");
// "" for an unknown one.
std::string NameOfCode(std::string_view code);

// The sides the game creates structures for, in any case: GoodGuy, BadGuy, Neutral, Special,
// Multi1 to Multi6.
bool IsGameSide(std::string_view owner);

// The side whose base the [Base] section is: BadGuy's when the player is GoodGuy, GoodGuy's
// otherwise.
std::string_view BaseSideFor(std::string_view gamePlayer);

}  // namespace scenario
