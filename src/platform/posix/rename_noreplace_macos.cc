// The rename that never replaces, on macOS: renameatx_np with RENAME_EXCL.
#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "platform/files/sys_os.h"

namespace platform::sys::os {

int RenameNoReplace(const char* from, const char* to) {
  if (::renameatx_np(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCL) == 0) return 0;
  if (errno != EINVAL && errno != ENOTSUP) return -1;
  errno = ENOSYS;  // the file system cannot do it in one call
  return -1;
}

}  // namespace platform::sys::os
