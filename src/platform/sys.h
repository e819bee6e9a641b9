// The seam between the file layer and the operating system. Every file system call of the
// platform goes through here, so tests can count them and make any one of them fail.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform::sys {

// Kinds of call, as a fault plan names them.
enum class Call {
  OpenRead,
  OpenWrite,  // creating the new file
  Read,
  Seek,  // placing the read position of an input file
  Write,
  Flush,  // fsync of a file or of a folder
  Close,
  Rename,  // rename, or the link of the link-and-unlink fallback
  Delete,  // unlink
  Stat,
  Chmod,  // permission bits or owner of the new file
  OpenDir,
  Lock,  // the advisory lock of one run per scenario
  Any,  // in a plan only: matches every kind
};

int Open(const char* path, int flags, mode_t mode, Call kind);
ssize_t Read(int fd, void* buffer, std::size_t size);
ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset);  // leaves the position
off_t Seek(int fd, off_t offset);  // from the start of the file
ssize_t Write(int fd, const void* buffer, std::size_t size);
int Fsync(int fd);
int Close(int fd);
int Fstat(int fd, struct stat* st);
int Stat(const char* path, struct stat* st);
int Fchmod(int fd, mode_t mode);
int Fchown(int fd, uid_t owner, gid_t group);
// An exclusive advisory lock that does not wait: fails with EWOULDBLOCK when another open file
// holds it, and with ENOLCK, EOPNOTSUPP or the like where the file system has no locks.
int LockExclusive(int fd);
int RenameNoReplace(const char* from, const char* to);  // never replaces `to`
int Unlink(const char* path);

// The same rename without the seam, for a signal handler: system calls only, nothing logged.
int RenameNoReplaceFromSignal(const char* from, const char* to);

// Test hook. The calls of `kind` (or every call, for Call::Any) are counted from 1 after
// SetFaultPlan; call number `failAt` fails with `errnoValue`, and when `persist` is set every
// matching call after it fails too. failAt 0 counts without failing. A failing call is not made,
// except Close, which releases the descriptor as a failing close(2) on Linux does. With an
// `Action`, call number `failAt` does not fail: the action runs (another program at work, a
// signal) and then the call is made.
struct FaultPlan {
  Call Kind = Call::Any;
  long FailAt = 0;
  int Errno = 0;
  bool Persist = false;
  std::function<void()> Action = {};
};
void SetFaultPlan(const FaultPlan& plan);
void ClearFaultPlan();
long CallsCounted();  // matching calls since SetFaultPlan

// Optional log of calls for order checks in tests: each call appends its kind and its path,
// or "fd N" for calls on an open file ("from -> to" for a rename). nullptr stops logging.
struct LoggedCall {
  Call Kind;
  std::string Target;
};
void SetCallLog(std::vector<LoggedCall>* log);

}  // namespace platform::sys
