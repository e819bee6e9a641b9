/*
 * Groups the table's positions by cell with a counting sort at construction, so that a lookup only
 * cuts a view out of one shared array.
 */
#include "scenario/cell_index.h"

#include <limits>

namespace scenario {
namespace {

constexpr std::size_t Keys = 65536;

std::size_t Key(std::int16_t cell) { return static_cast<std::uint16_t>(cell); }

}  // namespace

CellIndex::CellIndex(const StructureTable& table) : bounds_(Keys + 1, 0) {
  // Counted one slot up, so that the running sum leaves key k's positions from bounds_[k] up to
  // bounds_[k + 1]: cells 5, 5, 7 give bounds_[5] = 0, bounds_[6] = 2, bounds_[8] = 3.
  for (const StructureEntry& entry : table) ++bounds_[Key(entry.Cell) + 1];
  for (std::size_t k = 1; k <= Keys; ++k) bounds_[k] += bounds_[k - 1];
  positions_.resize(table.size());
  std::vector<std::size_t> next(bounds_.begin(), bounds_.end() - 1);
  // Positions count from 1 and stay in table order within a cell; the copied starts advance,
  // bounds_ must not.
  for (std::size_t p = 1; p <= table.size(); ++p) positions_[next[Key(table[p - 1].Cell)]++] = p;
}

std::span<const std::size_t> CellIndex::On(std::int64_t cell) const {
  // Checked before the narrowing, which would turn 65541 into cell 5.
  if (cell < std::numeric_limits<std::int16_t>::min() ||
      cell > std::numeric_limits<std::int16_t>::max())
    return {};
  const std::size_t key = Key(static_cast<std::int16_t>(cell));
  return std::span<const std::size_t>(positions_).subspan(bounds_[key],
                                                           bounds_[key + 1] - bounds_[key]);
}

}  // namespace scenario
