// What the two halves of the check share: the structures the game creates, the findings list,
// and the texts every report uses. For the check alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/scenario_check.h"

namespace check {

// A structure the game creates at the start of the mission.
struct Structure {
  std::int64_t Line = 0;
  std::string Owner, Code;
  std::int64_t Cell = -1;
};

// What the [Base] half needs of the rest.
struct BaseContext {
  std::string BaseSide;  // whose base the section is
  std::vector<Structure> Created;
};

// The [Base] section: its Count, its keys and the entries the game reads, into `result`.
void CheckBase(const ScenarioView& view, const BaseContext& context, CheckResult& result);

void Add(CheckResult& result, FindingKind kind, std::int64_t line, std::string key,
         std::string text, std::string advice = "");

std::string Quoted(std::string_view text);
std::string CellText(std::int64_t cell);                   // "[x,y]"
std::string Lines(std::int64_t first, std::int64_t last);  // "line 3", "lines 3 to 9"

// A line of the section that holds `wanted` in a form the game does not take (a blank before
// it, another case of its first letter, no "=" or blank right after it), with what to do.
struct NearMiss {
  std::int64_t Line = 0;
  std::string Written;  // the key as it stands there
  std::string Advice;
};
std::optional<NearMiss> NearMissOf(const ScenarioView& view, const GameSection& section,
                                   std::string_view wanted);

// The clause for a value the game took from somewhere else than its key's own line: "" when it
// read the value where it stands. With `cut`, also when the game cut it.
std::string ValueNote(const ScenarioView& view, const GameValue& value, bool cut = true);
// True when the game took the value after the "=" of a later line.
bool EqualsElsewhere(const ScenarioView& view, const GameValue& value);
// "write "=" right after the key", for such a value.
inline constexpr char EqualsAfterKey[] = "write \"=\" right after the key";

}  // namespace check
