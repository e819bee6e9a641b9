// No populate call where the system has none: the pages come in as they are touched.
#include "platform/files/page_memory.h"

namespace platform {

bool BringPagesIn(void*, std::size_t) { return false; }

}  // namespace platform
