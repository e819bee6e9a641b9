// The seam between the file layer and the operating system. Every file system call of the
// platform goes through here, so tests can count them and make any one of them fail. The calls
// speak the platform's own types (file_types.h); one source file per operating system makes
// them (posix/sys_posix.cc), behind the counting and the faults of sys.cc.
//
// A call that fails returns -1 (or a handle that is not open) with errno set to the nearest
// <cerrno> value: that is the error the run-time report names and numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_types.h"

namespace platform::sys {

// Kinds of call, as a fault plan names them.
enum class Call {
  OpenRead,
  OpenWrite,  // creating the new file
  Read,
  Seek,  // placing the read position of an input file
  Write,
  Flush,  // of a file or of a folder, to the disk
  Close,
  Rename,  // rename, or the link of the link-and-unlink fallback
  Delete,
  Stat,
  Chmod,  // permission bits or owner of the new file
  OpenDir,
  Lock,  // the advisory lock of one run per scenario
  Any,   // in a plan only: matches every kind
};

// A file for reading; never waits (a FIFO opens at once or fails), never becomes a controlling
// terminal.
FileHandle OpenForReading(const char* path);
// A new file for writing that only its owner may open (mode 0600; on Windows shared with no
// other opener); fails with EEXIST when the name exists.
FileHandle CreateNew(const char* path);
// A folder, only to flush its entries to the disk.
FileHandle OpenFolder(const char* path);

std::int64_t Read(FileHandle file, void* buffer, std::size_t size);
std::int64_t ReadAt(FileHandle file, void* buffer, std::size_t size, FileOffset offset);
FileOffset Seek(FileHandle file, FileOffset offset);  // from the start of the file
std::int64_t Write(FileHandle file, const void* buffer, std::size_t size);
int Flush(FileHandle file);  // data and metadata; a folder's entries
int Close(FileHandle file);

int Status(FileHandle file, FileStatus& status);
int StatusOf(const char* path, FileStatus& status);
int SetAttributes(FileHandle file, FileAttributes attributes);
int SetOwner(FileHandle file, FileOwner owner);
// An exclusive advisory lock that does not wait: fails with EWOULDBLOCK when another open file
// holds it, and with ENOLCK, EOPNOTSUPP or the like where the file system has no locks.
int LockExclusive(FileHandle file);
int RenameNoReplace(const char* from, const char* to);  // never replaces `to`
int Delete(const char* path);

// --- Outside the seam: not counted, not failed by a plan. ---

// For a signal handler: system calls only, nothing logged.
int RenameNoReplaceFromSignal(const char* from, const char* to);
int DeleteFromSignal(const char* path);
int StatusFromSignal(FileHandle file, FileStatus& status);
int StatusOfFromSignal(const char* path, FileStatus& status);

// The data written so far to the disk, from a helper thread while the writer goes on: made at
// times that vary from run to run, so a fault plan, which counts calls in order, leaves it out.
int FlushDataAside(FileHandle file);
// Starts the write-out of what is written so far without waiting for it (where there is such a
// call; otherwise nothing).
void StartWriteOut(FileHandle file);

// The user and group the process creates files as.
FileOwner ProcessOwner();
// Where a path's own name starts: after its last folder separator.
std::size_t FileNameStart(const std::string& path);
// `path` with its own name as the system would spell it when it opens it: Windows drops the dots
// and spaces at its end ("scen.ini." opens scen.ini); POSIX takes every name as it is.
std::string NormalizedName(std::string_view path);
// The path with its own name spelled as the folder stores it, where names are found in any
// letter case (Windows: "map.ini" for a file stored as "MAP.INI" gives "MAP.INI"); otherwise,
// or when the name cannot be looked up, the path as it is.
std::string StoredName(const std::string& path);
// The longest path the system takes, and the longest name in a folder, in bytes.
std::size_t PathLimit();
std::size_t NameLimit();
// Bits that differ from process to process and from moment to moment, to make names no other
// process makes.
std::uint64_t UniqueSeed();
// What an errno value means, in words, for the run-time report.
std::string ErrorText(int errnoValue);

// --- Test hooks. ---

// The calls of `kind` (or every call, for Call::Any) are counted from 1 after SetFaultPlan;
// call number `failAt` fails with `errnoValue`, and when `persist` is set every matching call
// after it fails too. failAt 0 counts without failing. A failing call is not made, except
// Close, which releases the file as a failing close does. With an `Action`, call number
// `failAt` does not fail: the action runs (another program at work, a signal) and then the
// call is made.
struct FaultPlan {
  Call Kind = Call::Any;
  long FailAt = 0;
  int Errno = 0;
  bool Persist = false;
  std::function<void()> Action = {};
};
void SetFaultPlan(const FaultPlan& plan);
// Also clears RefuseLocks.
void ClearFaultPlan();
// Every LockExclusive fails with ENOLCK, as where the file system keeps no locks; the calls are
// logged and counted as ever, and a plan may still fail them its own way.
void RefuseLocks(bool refused);
long CallsCounted();  // matching calls since SetFaultPlan

// Optional log of calls for order checks in tests: each call appends its kind and its path,
// or "file N" for calls on an open file ("from -> to" for a rename). nullptr stops logging.
struct LoggedCall {
  Call Kind;
  std::string Target;
};
void SetCallLog(std::vector<LoggedCall>* log);

}  // namespace platform::sys
