// The seam between the file layer and the operating system. Every file system call the program
// makes on the user's files goes through one System, handed down from main: the product has one
// kind, the real system (RealSystem, sys.h), and tests put one in front of it that logs the calls
// and makes any one of them fail. The calls speak the platform's own types (file_types.h).
//
// A call that fails returns -1 (or a handle that is not open) with errno set to the nearest
// <cerrno> value: that is the error the run-time report names and numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files/file_types.h"

namespace platform {

class System {
 public:
  virtual ~System() = default;

  // A file for reading; never waits (a FIFO opens at once or fails), never becomes a
  // controlling terminal.
  virtual FileHandle OpenForReading(const char* path) = 0;
  // A new file for writing that only its owner may open (mode 0600; on Windows shared with no
  // other opener); fails with EEXIST when the name exists.
  virtual FileHandle CreateNew(const char* path) = 0;
  // A folder, only to flush its entries to the disk.
  virtual FileHandle OpenFolder(const char* path) = 0;

  virtual std::int64_t Read(FileHandle file, void* buffer, std::size_t size) = 0;
  virtual std::int64_t ReadAt(FileHandle file, void* buffer, std::size_t size,
                              FileOffset offset) = 0;
  virtual FileOffset Seek(FileHandle file, FileOffset offset) = 0;  // from the start
  virtual std::int64_t Write(FileHandle file, const void* buffer, std::size_t size) = 0;
  virtual int Flush(FileHandle file) = 0;  // data and metadata; a folder's entries
  virtual int Close(FileHandle file) = 0;  // releases the file even when it fails

  virtual int Status(FileHandle file, FileStatus& status) = 0;
  virtual int StatusOf(const char* path, FileStatus& status) = 0;
  virtual int SetAttributes(FileHandle file, FileAttributes attributes) = 0;
  virtual int SetOwner(FileHandle file, FileOwner owner) = 0;
  // An exclusive advisory lock that does not wait: fails with EWOULDBLOCK when another open
  // file holds it, and with ENOLCK, EOPNOTSUPP or the like where the file system has no locks.
  virtual int LockExclusive(FileHandle file) = 0;
  // A rename that never replaces `to`; where the file system cannot do that in one call, gives
  // ENOSYS and makes no change (RenameNoReplace below then links and unlinks).
  virtual int RenameNoReplace(const char* from, const char* to) = 0;
  // A second name for a file, failing on an existing name; ENOSYS where there are no links.
  virtual int Link(const char* from, const char* to) = 0;
  virtual int Delete(const char* path) = 0;
};

// Renames `from` to `to`, never replacing a file under `to`, also where the file system has no
// such rename.
int RenameNoReplace(System& system, const char* from, const char* to);

}  // namespace platform
