// The operating system's side of the file layer: the real System, and the calls that are made
// directly (from signal handlers and helper threads, and those that only ask about names). One
// source file per operating system makes them (posix/sys_posix.cc, win32/sys_win32.cc).
//
// A call that fails returns -1 (or a handle that is not open) with errno set to the nearest
// <cerrno> value: that is the error the run-time report names and numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/file_types.h"
#include "platform/files/system.h"

namespace platform::sys {

// The real system: the one System of the product.
class RealSystem final : public System {
 public:
  FileHandle OpenForReading(const char* path) override;
  FileHandle CreateNew(const char* path) override;
  FileHandle OpenFolder(const char* path) override;
  std::int64_t Read(FileHandle file, void* buffer, std::size_t size) override;
  std::int64_t ReadAt(FileHandle file, void* buffer, std::size_t size,
                      FileOffset offset) override;
  FileOffset Seek(FileHandle file, FileOffset offset) override;
  std::int64_t Write(FileHandle file, const void* buffer, std::size_t size) override;
  int Flush(FileHandle file) override;
  int Close(FileHandle file) override;
  int Status(FileHandle file, FileStatus& status) override;
  int StatusOf(const char* path, FileStatus& status) override;
  int SetAttributes(FileHandle file, FileAttributes attributes) override;
  int SetOwner(FileHandle file, FileOwner owner) override;
  int LockExclusive(FileHandle file) override;
  int RenameNoReplace(const char* from, const char* to) override;
  int Link(const char* from, const char* to) override;
  int Delete(const char* path) override;
};

// --- Outside the seam: made directly, never through a System. ---

// The system call itself, nothing logged: for undoing a step of the seam's own calls, and for a
// handler (which may as well make a RealSystem of its own, as it holds nothing).
int DeleteFromSignal(const char* path);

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

}  // namespace platform::sys
