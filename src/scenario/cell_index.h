// The structure table's positions grouped by cell, so that a line of the old [Base] section
// finds the entries on its cell without a walk over the whole table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "scenario/structure_table.h"

namespace scenario {

class CellIndex {
 public:
  explicit CellIndex(const std::vector<StructureEntry>& table);

  // Sets Rebuild on every entry on `cell` and gives how many there are (0 for none).
  std::size_t MarkEntriesOn(std::int16_t cell);

  // The positions are as narrow as the table allows: the index is new memory, and new memory
  // is slow to touch.
  template <typename Position>
  struct Groups {
    std::vector<Position> Bounds;  // key k's positions are Positions[Bounds[k + 1], Bounds[k + 2])
    std::vector<Position> Positions;  // table positions, from 1, ascending within a key
  };

 private:
  std::variant<Groups<std::uint16_t>, Groups<std::uint32_t>, Groups<std::uint64_t>> groups_;
  std::vector<bool> marked_;  // by key: its entries are marked already
};

}  // namespace scenario
