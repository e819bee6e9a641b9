// Memory by whole pages: new memory is slow to touch (each first touch of a page is a fault),
// and a page brought in ahead, by the system in one call, costs a fraction of that.
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

std::size_t PageSize();

// Brings in the whole pages inside [start, start + bytes) as if written, leaving what they hold.
// False where the system cannot (the pages then come in as they are touched).
bool BringPagesIn(void* start, std::size_t bytes);

// Room for `n` items in the empty `items`, brought in at once: for a large vector that is about
// to be filled whole. A failure leaves the pages to come in as they are touched.
template <typename T>
void ReserveBroughtIn(std::vector<T>& items, std::size_t n) {
  items.reserve(n);
  BringPagesIn(items.data(), n * sizeof(T));
}

}  // namespace platform
