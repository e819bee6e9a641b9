// The calls of one operating system, behind the real System of sys.h. Each is made once as
// asked: a call interrupted before it did anything is made again inside. Only sys.cc and the
// operating system's own source file see this.
#pragma once

#include "platform/files/sys.h"

namespace platform::sys::os {

FileHandle OpenForReading(const char* path);
FileHandle CreateNew(const char* path);
FileHandle OpenFolder(const char* path);
std::int64_t Read(FileHandle file, void* buffer, std::size_t size);
std::int64_t ReadAt(FileHandle file, void* buffer, std::size_t size, FileOffset offset);
FileOffset Seek(FileHandle file, FileOffset offset);
std::int64_t Write(FileHandle file, const void* buffer, std::size_t size);
int Flush(FileHandle file);
int Close(FileHandle file);
int Status(FileHandle file, FileStatus& status);
int StatusOf(const char* path, FileStatus& status);
int SetAttributes(FileHandle file, FileAttributes attributes);
int SetOwner(FileHandle file, FileOwner owner);
int LockExclusive(FileHandle file);
// A rename that never replaces; where the file system cannot do that in one call, gives ENOSYS
// and makes no change, and RenameNoReplace falls back to a new link and the old name's removal.
int RenameNoReplace(const char* from, const char* to);
// A second name for a file, failing on an existing name; ENOSYS where there are no links.
int Link(const char* from, const char* to);
int Delete(const char* path);

}  // namespace platform::sys::os
