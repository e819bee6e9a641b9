// The write-out hint on Linux: sync_file_range starts writing what is written so far, without
// waiting for it.
#include <fcntl.h>

#include <cerrno>

#include "platform/files/sys.h"

namespace platform::sys {

void StartWriteOut(FileHandle file) {
  const int saved = errno;
  ::sync_file_range(static_cast<int>(file.Value), 0, 0, SYNC_FILE_RANGE_WRITE);
  errno = saved;
}

}  // namespace platform::sys
