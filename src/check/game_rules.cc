/*
 * Holds the game's parsing rules as small functions without state, for the checker to apply to
 * scenario lines. Codes and sides are compared in upper case against fixed tables, while numbers
 * and keys are judged by their exact form. The functions that return a std::string_view of their
 * argument copy nothing, so the caller's text must outlive the result.
 */
#include "check/game_rules.h"

#include <array>
#include <charconv>

#include "scenario/text_helpers.h"
#include "screen/list_lines.h"

namespace check {
namespace {

// Texts in place rather than pointers to them, so that the tables need no relocation and stay
// read-only.
struct Wall {
  // The sizes include the closing NUL: "Chain link fence" has 16 characters and fills Name
  // exactly. A longer text needs a larger array.
  char Code[5];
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

bool IsCivilianBuilding(std::string_view upper) {
  // Just three characters with two digits will do: V01 and V37 pass, while V1, V00 and V38 do not.
  if (upper.size() != 3 || upper[0] != 'V') return false;
  if (upper[1] < '0' || upper[1] > '9' || upper[2] < '0' || upper[2] > '9') return false;
  const int number = (upper[1] - '0') * 10 + (upper[2] - '0');
  return number >= 1 && number <= 37;
}

// The row of Fortix's code table whose code part is `upper`, or "".
std::string_view TableRowFor(std::string_view upper) {
  for (std::string_view row : screen::CodeTable) {
    const std::size_t comma = row.find(',');
    if (row.substr(0, comma) == upper) return row;
  }
  return {};
}

}  // namespace

bool GameKeyMatches(std::string_view key, std::string_view wanted) {
  // The empty key is turned away before front() is called on it. For "Count", both "COUNT" and
  // "Count" match, but "count" does not.
  if (key.size() != wanted.size() || key.empty()) return false;
  return key.front() == wanted.front() &&
         scenario::EqualsUpper(key.substr(1), scenario::UpperText(wanted.substr(1)));
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<KeyValue> SplitKeyValue(std::string_view line) {
  // A semicolon marks a comment only as the very first character; after a blank it is part of the
  // key. A line such as "=5" still splits, into an empty key and the value "5".
  if (line.empty() || line.front() == ';') return std::nullopt;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view raw = line.substr(equals + 1);
  return KeyValue{TrimBlanks(line.substr(0, equals)), TrimBlanks(raw), raw};
}

bool IsGameSide(std::string_view owner) {
  for (std::string_view side : Sides)
    if (scenario::EqualsUpper(owner, side)) return true;
  return false;
}

CodeKind KindOfCode(std::string_view code) {
  const std::string upper = scenario::UpperText(code);
  if (upper.empty()) return CodeKind::Unknown;
  if (!TableRowFor(upper).empty() || IsCivilianBuilding(upper)) return CodeKind::Building;
  for (const Wall& wall : Walls)
    if (std::string_view(wall.Code) == upper) return CodeKind::Wall;
  return CodeKind::Unknown;
}

std::string NameOfCode(std::string_view code) {
  const std::string upper = scenario::UpperText(code);
  if (upper.empty()) return {};
  if (std::string_view row = TableRowFor(upper); !row.empty())
    return std::string(row.substr(row.find(',') + 1));
  if (IsCivilianBuilding(upper)) return "Civilian building";
  for (const Wall& wall : Walls)
    if (std::string_view(wall.Code) == upper) return std::string(wall.Name);
  return {};
}

std::optional<std::uint32_t> GameNumber(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  // The sign is already off and the target is unsigned, so a second sign is refused, as are "- 5"
  // and "12x". The 64-bit value leaves room to test the 32-bit limits afterwards.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  // The limits differ by sign: -2147483648 to 4294967295 is accepted. "-1" and "4294967295" give
  // the same bits, and a caller that wants a signed number casts the result.
  if (negative ? value > 2147483648u : value > 4294967295u) return std::nullopt;
  const auto bits = static_cast<std::uint32_t>(value);
  return negative ? 0u - bits : bits;
}

std::string BaseKey(std::int64_t number) {
  std::string key = scenario::NumberToText(number);
  // Zeros are added but digits are never cut: 7 gives "007" and 1000 gives "1000".
  if (key.size() < 3) key.insert(0, 3 - key.size(), '0');
  return key;
}

std::string_view BaseSideFor(std::string_view gamePlayer) {
  // An empty or unknown player also falls to GoodGuy, so there is an answer even when the scenario
  // names no player.
  return scenario::EqualsUpper(gamePlayer, "GOODGUY") ? "BadGuy" : "GoodGuy";
}

}  // namespace check
