/*
 * Recognizes the POSIX error for an exhausted disk quota.
 */
#include "platform/run_end_os.h"

#include <cerrno>

namespace platform::os {

// True makes ErrorNumber return 101, as for ENOSPC.
bool IsOverQuota(int errnoValue) { return errnoValue == EDQUOT; }

}  // namespace platform::os
