// The rows of the selection and their order in the new [Base] section. The rows are the
// structure table's entries, then the kept entries of the old section; every row marked for
// rebuild has a place, 0 to Count - 1, which is its key in the new section: the game reads 000
// first, and the computer player builds the first entry that is not standing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scenario {

// An entry of the old [Base] section that the game reads and whose cell holds no listed
// structure: one built only once production starts, or one whose cell is empty at the start. It
// is written back as it was written; only its key may change.
struct KeptEntry {
  std::string Code;        // as the game takes it
  std::string Coordinate;  // as written
  std::int64_t Cell = 0;   // the cell the game takes the coordinate for
};

class RebuildOrder {
 public:
  static constexpr std::int64_t NoPlace = -1;

  // The rows marked by `marked` (one byte per row, not 0 for a marked one: rows are walked too
  // often for packed bits), numbered as a fresh list numbers them: the first marked row gets
  // the highest place, the last one 0. Then the places of `oldRows` (distinct marked rows, in the
  // order the game read the old section's entries that name them) are dealt out again in rising
  // order along that list, so that the old section's order survives and every other row keeps
  // its place.
  void Start(std::span<const std::uint8_t> marked, std::span<const std::int64_t> oldRows = {});

  std::int64_t Rows() const { return static_cast<std::int64_t>(places_.size()); }
  bool Rebuild(std::int64_t row) const { return Place(row) != NoPlace; }
  // The row's place, or NoPlace when it is not marked.
  std::int64_t Place(std::int64_t row) const { return places_[static_cast<std::size_t>(row)]; }
  // How many rows are marked: the entries of the new section.
  std::int64_t Count() const { return static_cast<std::int64_t>(byPlace_.size()); }
  std::int64_t RowAt(std::int64_t place) const { return byPlace_[static_cast<std::size_t>(place)]; }

  // Marks `row` and gives it the place a fresh list would: just before, in rebuild order, the
  // nearest marked row above it; last when there is none. The places from there on move up one.
  void SwitchOn(std::int64_t row);
  // Unmarks `row`; the places after its own move down one.
  void SwitchOff(std::int64_t row);
  // Swaps a marked row's place with the row one place earlier (later); false when there is
  // none, or the row is not marked.
  bool MoveEarlier(std::int64_t row);
  bool MoveLater(std::int64_t row);
  // Counts the changes: the same count, the same order, however large.
  std::uint64_t Revision() const { return revision_; }

 private:
  void Swap(std::int64_t place, std::int64_t other);
  void Renumber(std::int64_t fromPlace);

  std::vector<std::int64_t> places_;   // by row
  std::vector<std::int64_t> byPlace_;  // rows, by place
  std::uint64_t revision_ = 0;
};

}  // namespace scenario
