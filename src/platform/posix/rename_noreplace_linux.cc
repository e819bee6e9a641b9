// The rename that never replaces, on Linux: renameat2 with RENAME_NOREPLACE, which the C library
// may not wrap, through its system call.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/sys_os.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace platform::sys::os {

int RenameNoReplace(const char* from, const char* to) {
  if (::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return -1;
  errno = ENOSYS;  // the file system cannot do it in one call
  return -1;
}

}  // namespace platform::sys::os
