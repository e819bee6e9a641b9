#include "scenario/cell_index.h"

#include <limits>

namespace scenario {
namespace {

constexpr std::size_t Keys = 65536;

std::size_t Key(std::int16_t cell) { return static_cast<std::uint16_t>(cell); }

template <typename Position>
CellIndex::Groups<Position> Build(const std::vector<StructureEntry>& table) {
  CellIndex::Groups<Position> groups;
  std::vector<Position>& bounds = groups.Bounds;
  bounds.assign(Keys + 2, 0);
  for (const StructureEntry& entry : table) ++bounds[Key(entry.Cell) + 1];
  for (std::size_t k = 1; k <= Keys; ++k) bounds[k] += bounds[k - 1];  // Bounds[k + 1]: end of k
  groups.Positions.resize(table.size());
  // Filled from the back, each end moves down to its key's start and the keys stay sorted.
  for (std::size_t p = table.size(); p >= 1; --p)
    groups.Positions[--bounds[Key(table[p - 1].Cell) + 1]] = static_cast<Position>(p);
  bounds[Keys + 1] = static_cast<Position>(table.size());
  return groups;
}

}  // namespace

CellIndex::CellIndex(const std::vector<StructureEntry>& table) : marked_(Keys, false) {
  if (table.size() <= std::numeric_limits<std::uint16_t>::max())
    groups_ = Build<std::uint16_t>(table);
  else if (table.size() <= std::numeric_limits<std::uint32_t>::max())
    groups_ = Build<std::uint32_t>(table);
  else
    groups_ = Build<std::uint64_t>(table);
}

std::size_t CellIndex::MarkEntriesOn(std::int16_t cell) {
  const std::size_t key = Key(cell);
  return std::visit(
      [&](auto& groups) -> std::size_t {
        const std::size_t first = groups.Bounds[key + 1];
        const std::size_t last = groups.Bounds[key + 2];
        // Marking is all the pass does to an entry, so a cell named again only counts again.
        if (first < last && !marked_[key]) {
          marked_[key] = true;
          for (std::size_t k = first; k < last; ++k) Entry(groups.Positions[k]).Rebuild = true;
        }
        return last - first;
      },
      groups_);
}

}  // namespace scenario
