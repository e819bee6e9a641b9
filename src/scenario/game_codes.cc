/*
 * Answers what a structure code or an owner name means to the game. A code is put in upper case
 * once, then looked up in the code table, the V01 to V37 pattern and the walls, in that order.
 * KindOfCode and NameOfCode take the same path, so a code has a name exactly when its kind is not
 * Unknown. The tables are constant, so calls share no changing state.
 */
#include "scenario/game_codes.h"

#include <array>

#include "scenario/text_helpers.h"

namespace scenario {

// A row holds at most 35 characters and the terminator; the longest, EYE, has 34.
const char CodeTable[23][36] = {
    "TMPL,Temple of Nod",
    "EYE,Advanced Communications Centre",
    "WEAP,Weapons Factory",
    "GTWR,Guard Tower",
    "ATWR,Advanced Guard Tower",
    "OBLI,Obelisk of Light",
    "GUN,Gun Turret",
    "FACT,Construction Yard",
    "PROC,Refinery",
    "SILO,Silo",
    "HPAD,Helipad",
    "HQ,Communication Centre",
    "SAM,SAM Site",
    "AFLD,Airfield",
    "NUKE,Power Plant",
    "NUK2,Advanced Power Plant",
    "HOSP,Hospital",
    "BIO,Biotechnology Laboratory",
    "PYLE,Barracks",
    "HAND,Hand of Nod",
    "ARCO,Civilian Building",
    "FIX,Repair Bay",
    "MISS,Technology Centre",
};

namespace {

// Texts in place rather than pointers to them, so that the tables need no relocation and stay
// read-only.
struct Wall {
  char Code[5];
  // Just fits "Chain link fence", 16 characters and the terminator.
  char Name[17];
};
constexpr std::array<Wall, 5> Walls = {{
    {"SBAG", "Sandbag wall"},
    {"CYCL", "Chain link fence"},
    {"BRIK", "Concrete wall"},
    {"BARB", "Barbed wire"},
    {"WOOD", "Wooden fence"},
}};

constexpr char Sides[10][8] = {
    "GOODGUY", "BADGUY", "NEUTRAL", "SPECIAL", "MULTI1",
    "MULTI2",  "MULTI3", "MULTI4",  "MULTI5",  "MULTI6",
};

bool IsCivilianUpper(std::string_view upper) {
  // Two digits are required: V07 passes, V7 does not.
  if (upper.size() != 3 || upper[0] != 'V') return false;
  if (upper[1] < '0' || upper[1] > '9' || upper[2] < '0' || upper[2] > '9') return false;
  const int number = (upper[1] - '0') * 10 + (upper[2] - '0');
  return number >= 1 && number <= 37;
}

// The row of the code table whose code part is `upper`, or "".
std::string_view TableRowFor(std::string_view upper) {
  for (std::string_view row : CodeTable) {
    const std::size_t comma = row.find(',');
    // The whole code part must match, so NUK does not find NUKE.
    if (row.substr(0, comma) == upper) return row;
  }
  return {};
}

}  // namespace

CodeKind KindOfCode(std::string_view code) {
  const std::string upper = UpperText(code);
  if (upper.empty()) return CodeKind::Unknown;
  if (!TableRowFor(upper).empty() || IsCivilianUpper(upper)) return CodeKind::Building;
  for (const Wall& wall : Walls)
    if (std::string_view(wall.Code) == upper) return CodeKind::Wall;
  return CodeKind::Unknown;
}

std::string NameOfCode(std::string_view code) {
  const std::string upper = UpperText(code);
  if (upper.empty()) return {};
  // For GUN the comma is at 3, so the name starts at 4.
  if (std::string_view row = TableRowFor(upper); !row.empty())
    return std::string(row.substr(row.find(',') + 1));
  if (IsCivilianUpper(upper)) return "Civilian building";
  for (const Wall& wall : Walls)
    if (std::string_view(wall.Code) == upper) return std::string(wall.Name);
  return {};
}

bool IsCivilianBuilding(std::string_view code) { return IsCivilianUpper(UpperText(code)); }

bool IsGameSide(std::string_view owner) {
  for (std::string_view side : Sides)
    if (EqualsUpper(owner, side)) return true;
  return false;
}

std::string_view BaseSideFor(std::string_view gamePlayer) {
  // Any other player, an empty name included, gets GoodGuy.
  return EqualsUpper(gamePlayer, "GOODGUY") ? "BadGuy" : "GoodGuy";
}

}  // namespace scenario
