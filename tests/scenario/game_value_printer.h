// How a test shows a value of the game's lookup that is not the one it expected.
#pragma once

#include <ostream>

#include "scenario/game_values.h"

namespace scenario {

inline void PrintTo(const GameValue& value, std::ostream* out) {
  *out << "{result " << static_cast<int>(value.Result) << ", key at " << value.KeyAt
       << ", \"=\" at " << value.EqualsAt << ", value at " << value.ValueAt << ", \"" << value.Value
       << "\"" << (value.Cut ? ", cut" : "") << "}";
}

}  // namespace scenario
