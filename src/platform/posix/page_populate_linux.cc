// Pages brought in ahead on Linux (5.14 and later): madvise with MADV_POPULATE_WRITE.
#include <sys/mman.h>

#include <cstdint>

#include "platform/files/page_memory.h"

namespace platform {

bool BringPagesIn(void* start, std::size_t bytes) {
  const std::size_t page = PageSize();
  const auto from = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (from + page - 1) / page * page;
  const std::uintptr_t last = (from + bytes) / page * page;
  if (last <= first) return true;
  return ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0;
}

}  // namespace platform
