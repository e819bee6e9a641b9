// What the game will make of a scenario's [Base] section: every problem found, each tied to a
// line and a key, and the entries in the order the computer player rebuilds them.
#pragma once

#include <cstdint>
#include <string>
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
};

struct CheckResult {
  bool HasBase = false;           // the game sees a [Base] section
  std::int64_t Count = 0;         // the entries it reads: Count when that is a number
  std::vector<Finding> Findings;  // in line order
  // One line per position from 000 to Count - 1: number, code and name, cell, and what stands
  // there at the start.
  std::vector<std::string> RebuildOrder;
};

CheckResult CheckScenario(const ScenarioView& view);

// A count of bytes as the report writes it: 131072 as "131,072".
std::string Bytes(std::int64_t n);

// The one line for a scenario past the game's size limit: the byte count and the limit, and
// what the game loses; "" for one within it. The second for a file of that size past the text
// limit, whatever it holds.
std::string GameLimitText(const ScenarioView& view);
std::string TextLimitText(std::int64_t fileSize);

}  // namespace check
