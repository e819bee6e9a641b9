// The structure table's positions grouped by cell, so that an entry of the old [Base] section
// finds the structures on its cell without a walk over the whole table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "scenario/structure_table.h"

namespace scenario {

class CellIndex {
 public:
  explicit CellIndex(const StructureTable& table);

  // The positions (from 1, ascending) of the entries on `cell`; none for a cell no entry can
  // stand on.
  std::span<const std::size_t> On(std::int64_t cell) const;

 private:
  // Key k's positions are positions_[bounds_[k], bounds_[k + 1]).
  std::vector<std::size_t> bounds_;
  std::vector<std::size_t> positions_;
};

}  // namespace scenario
