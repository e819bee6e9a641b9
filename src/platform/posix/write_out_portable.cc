// No write-out hint where the system has none: the flush that follows writes everything.
#include "platform/files/sys.h"

namespace platform::sys {

void StartWriteOut(FileHandle) {}

}  // namespace platform::sys
