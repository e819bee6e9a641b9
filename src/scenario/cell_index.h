// The structure table's positions grouped by cell, so that a line of the old [Base] section
// finds the entries on its cell without a walk over the whole table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scenario/structure_table.h"

namespace scenario {

class CellIndex {
 public:
  explicit CellIndex(StructureTable& table);

  // Sets Rebuild on every entry on `cell` and gives how many there are (0 for none).
  std::size_t MarkEntriesOn(std::int16_t cell);

 private:
  StructureTable& table_;
  // Key k's positions are positions_[bounds_[k + 1], bounds_[k + 2]).
  std::vector<std::size_t> bounds_;
  std::vector<std::size_t> positions_;  // table positions, from 1, ascending within a key
  std::vector<bool> marked_;  // by key: its entries are marked already
};

}  // namespace scenario
