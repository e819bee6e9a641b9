// What differs between the operating systems in how a run ends. Only run_end.cc and the
// operating system's own source file see this.
#pragma once

namespace platform::os {

// Whether the error number tells of a disk quota used up; systems without quotas have none.
bool IsOverQuota(int errnoValue);

}  // namespace platform::os
