#include "scenario/rebuild_order.h"

#include <algorithm>

namespace scenario {

void RebuildOrder::Start(const std::vector<bool>& marked, std::span<const std::int64_t> oldRows) {
  const std::int64_t count = std::count(marked.begin(), marked.end(), true);
  places_.assign(marked.size(), NoPlace);
  byPlace_.assign(static_cast<std::size_t>(count), 0);
  std::int64_t next = count;
  for (std::size_t row = 0; row < marked.size(); ++row)
    if (marked[row]) places_[row] = --next;

  // The old rows' places in rising order: a fresh list gives the lower places to later rows.
  std::vector<bool> old(marked.size(), false);
  for (const std::int64_t row : oldRows) old[static_cast<std::size_t>(row)] = true;
  std::size_t k = 0;
  std::vector<std::int64_t> dealt(oldRows.size());
  for (std::size_t row = marked.size(); row-- > 0;)
    if (old[row]) dealt[k++] = places_[row];
  for (k = 0; k < oldRows.size(); ++k) places_[static_cast<std::size_t>(oldRows[k])] = dealt[k];

  for (std::size_t row = 0; row < places_.size(); ++row)
    if (places_[row] != NoPlace)
      byPlace_[static_cast<std::size_t>(places_[row])] = static_cast<std::int64_t>(row);
}

void RebuildOrder::Renumber(std::int64_t fromPlace) {
  for (std::size_t place = static_cast<std::size_t>(fromPlace); place < byPlace_.size(); ++place)
    places_[static_cast<std::size_t>(byPlace_[place])] = static_cast<std::int64_t>(place);
}

void RebuildOrder::SwitchOn(std::int64_t row) {
  if (Rebuild(row)) return;
  std::int64_t place = Count();
  for (std::int64_t above = row - 1; above >= 0; --above) {
    if (Rebuild(above)) {
      place = Place(above);
      break;
    }
  }
  byPlace_.insert(byPlace_.begin() + place, row);
  Renumber(place);
}

void RebuildOrder::SwitchOff(std::int64_t row) {
  const std::int64_t place = Place(row);
  if (place == NoPlace) return;
  byPlace_.erase(byPlace_.begin() + place);
  places_[static_cast<std::size_t>(row)] = NoPlace;
  Renumber(place);
}

void RebuildOrder::Swap(std::int64_t place, std::int64_t other) {
  std::swap(byPlace_[static_cast<std::size_t>(place)], byPlace_[static_cast<std::size_t>(other)]);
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
