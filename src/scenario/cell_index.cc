#include "scenario/cell_index.h"

namespace scenario {
namespace {

constexpr std::size_t Keys = 65536;

std::size_t Key(std::int16_t cell) { return static_cast<std::uint16_t>(cell); }

}  // namespace

CellIndex::CellIndex(StructureTable& table) : table_(table), marked_(Keys, false) {
  bounds_.assign(Keys + 2, 0);
  for (const StructureEntry& entry : table) ++bounds_[Key(entry.Cell) + 1];
  for (std::size_t k = 1; k <= Keys; ++k) bounds_[k] += bounds_[k - 1];  // [k + 1]: end of k
  positions_.resize(table.size());
  // Filled from the back, each end moves down to its key's start and the keys stay sorted.
  for (std::size_t p = table.size(); p >= 1; --p)
    positions_[--bounds_[Key(table[p - 1].Cell) + 1]] = p;
  bounds_[Keys + 1] = table.size();
}

std::size_t CellIndex::MarkEntriesOn(std::int16_t cell) {
  const std::size_t key = Key(cell);
  const std::size_t first = bounds_[key + 1];
  const std::size_t last = bounds_[key + 2];
  // Marking is all the pass does to an entry, so a cell named again only counts again.
  if (first < last && !marked_[key]) {
    marked_[key] = true;
    for (std::size_t k = first; k < last; ++k)
      Entry(table_, static_cast<std::int64_t>(positions_[k])).Rebuild = true;
  }
  return last - first;
}

}  // namespace scenario
