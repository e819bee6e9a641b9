// What the game will make of a scenario: every problem found, each tied to a line and a key
// and saying what to do, and the [Base] entries in the order the computer player rebuilds them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/scenario_view.h"

namespace check {

// An error can crash the mission or lose entries; a warning works, but probably not as meant.
enum class FindingKind { Error, Warning };

struct Finding {
  FindingKind Kind = FindingKind::Warning;
  std::int64_t Line = 0;
  std::string Key;  // "[Base] 003", "[Basic] Player", ...; "" when no key is concerned
  std::string Text;
  std::string Advice;  // what to do about it; "" when the text says it
};

struct CheckResult {
  bool HasBase = false;           // the game sees a [Base] section
  std::int64_t Count = 0;         // the entries it reads: Count when that is a number
  std::vector<Finding> Findings;  // in line order
  // One line per entry the game reads, from 000 on, up to the one where the mission would
  // crash: number, code and name, cell, and what stands there at the start.
  std::vector<std::string> RebuildOrder;
};

CheckResult CheckScenario(const ScenarioView& view);

}  // namespace check
