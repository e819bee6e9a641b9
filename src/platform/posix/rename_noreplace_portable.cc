// The rename that never replaces, where the system has no call for it (POSIX's rename always
// replaces): the caller makes it of a new link and the old name's removal.
#include <cerrno>

#include "platform/files/sys_os.h"

namespace platform::sys::os {

int RenameNoReplace(const char*, const char*) {
  errno = ENOSYS;
  return -1;
}

}  // namespace platform::sys::os
