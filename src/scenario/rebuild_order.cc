/*
 * Keeps two tables that mirror each other, from row to place and from place to row, so that either
 * can be looked up directly. Start builds both; after that each edit changes the place list first
 * and then brings the row table back in line with it. Each real change also raises the revision,
 * while a call that changes nothing leaves it alone.
 */
#include "scenario/rebuild_order.h"

#include <algorithm>

#include "platform/files/page_memory.h"

namespace scenario {

void RebuildOrder::Start(std::span<const std::uint8_t> marked,
                         std::span<const std::int64_t> oldRows) {
  ++revision_;
  places_.assign(marked.size(), NoPlace);
  byPlace_.assign(
      static_cast<std::size_t>(marked.size() - std::count(marked.begin(), marked.end(), 0)), 0);
  // Old rows are marked 2 here, so that one walk finds them.
  std::vector<std::uint8_t> kinds;
  if (!oldRows.empty()) {
    kinds.assign(marked.begin(), marked.end());
    // The rows must be marked and distinct: byPlace_ was sized from the marks alone, and dealt
    // gets one place per row found.
    for (const std::int64_t row : oldRows) kinds[static_cast<std::size_t>(row)] = 2;
    marked = kinds;
  }
  // Upward from the last row, which a fresh list numbers 0; the old rows' places come in rising
  // order on the way.
  std::vector<std::int64_t> dealt;
  dealt.reserve(oldRows.size());
  std::int64_t place = 0;
  for (std::size_t row = marked.size(); row-- > 0;) {
    if (marked[row] == 0) continue;
    places_[row] = place;
    byPlace_[static_cast<std::size_t>(place)] = static_cast<std::int64_t>(row);
    if (marked[row] == 2 && !kinds.empty()) dealt.push_back(place);
    ++place;
  }
  // With rows 0, 1 and 3 marked, the walk gives them places 2, 1 and 0. Old rows {0, 3} free
  // places 0 and 2, so row 0 gets 0, row 3 gets 2, and row 1 keeps 1.
  for (std::size_t k = 0; k < oldRows.size(); ++k) {
    places_[static_cast<std::size_t>(oldRows[k])] = dealt[k];
    byPlace_[static_cast<std::size_t>(dealt[k])] = oldRows[k];
  }
}

void RebuildOrder::Renumber(std::int64_t fromPlace) {
  for (std::size_t place = static_cast<std::size_t>(fromPlace); place < byPlace_.size(); ++place)
    places_[static_cast<std::size_t>(byPlace_[place])] = static_cast<std::int64_t>(place);
}

void RebuildOrder::SwitchOn(std::int64_t row) {
  if (Rebuild(row)) return;
  ++revision_;
  std::int64_t place = Count();
  for (std::int64_t above = row - 1; above >= 0; --above) {
    if (Rebuild(above)) {
      place = Place(above);
      break;
    }
  }
  // Taking the place of the marked row above pushes that row and all later ones up by one.
  byPlace_.insert(byPlace_.begin() + place, row);
  Renumber(place);
}

void RebuildOrder::SwitchOff(std::int64_t row) {
  const std::int64_t place = Place(row);
  if (place == NoPlace) return;
  ++revision_;
  byPlace_.erase(byPlace_.begin() + place);
  // Renumber visits only rows still in byPlace_, so the removed row is cleared here.
  places_[static_cast<std::size_t>(row)] = NoPlace;
  Renumber(place);
}

void RebuildOrder::Swap(std::int64_t place, std::int64_t other) {
  ++revision_;
  std::swap(byPlace_[static_cast<std::size_t>(place)], byPlace_[static_cast<std::size_t>(other)]);
  // RowAt already sees the exchanged rows here.
  places_[static_cast<std::size_t>(RowAt(place))] = place;
  places_[static_cast<std::size_t>(RowAt(other))] = other;
}

bool RebuildOrder::MoveEarlier(std::int64_t row) {
  const std::int64_t place = Place(row);
  if (place == NoPlace || place == 0) return false;
  Swap(place, place - 1);
  return true;
}

bool RebuildOrder::MoveLater(std::int64_t row) {
  const std::int64_t place = Place(row);
  if (place == NoPlace || place + 1 == Count()) return false;
  Swap(place, place + 1);
  return true;
}

}  // namespace scenario
