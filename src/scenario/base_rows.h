// The rows of the selection: the table's structures, marked where the old [Base] section names
// their cells, then the old section's entries on cells without a listed structure; all numbered
// in the rebuild order, so that the old section's order survives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scenario/game_reading.h"
#include "scenario/scenario.h"

namespace scenario {

// Cells are 16-bit: a cell is looked up by its 16 bits.
inline std::size_t CellKey(std::int16_t cell) { return static_cast<std::uint16_t>(cell); }

// Marks the rows of scenario.Table on cells that old lines name (`lineCells`, the CellKey of
// each line that counts; empty without an old section) and on cells that `entries`, the ones
// the game reads, name.
// Each entry stands for one structure on its cell, the first not yet taken with its code or else
// the first not yet taken; on a cell without one it becomes a row of scenario.Kept. Then numbers
// the rows into scenario.Order, the entries' rows in the order the game read them. Gives the
// matches: every row counted once for each line that names its cell.
std::int64_t SettleRows(Scenario& scenario, const std::vector<OldBaseEntry>& entries,
                        const std::vector<std::uint16_t>& lineCells);

}  // namespace scenario
