#include "platform/run_end_os.h"

namespace platform::os {

// Windows has no disk quotas that reach the C runtime's error numbers.
bool IsOverQuota(int) { return false; }

}  // namespace platform::os
