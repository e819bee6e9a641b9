#include "platform/files/sys.h"

#include <cerrno>

#include "platform/files/sys_os.h"

namespace platform {

int RenameNoReplace(System& system, const char* from, const char* to) {
  if (system.RenameNoReplace(from, to) == 0) return 0;
  if (errno != ENOSYS) return -1;
  // The file system cannot rename without replacing. A plain rename would overwrite a file
  // that appeared under `to`, so the new name is made a link, which fails on an existing name,
  // and the old one is then removed.
  if (system.Link(from, to) < 0) return -1;
  if (system.Delete(from) < 0) {
    int err = errno;
    sys::DeleteFromSignal(to);  // back to the one name the file had; the link just made is ours
    errno = err;
    return -1;
  }
  return 0;
}

namespace sys {

FileHandle RealSystem::OpenForReading(const char* path) { return os::OpenForReading(path); }

FileHandle RealSystem::CreateNew(const char* path) { return os::CreateNew(path); }

FileHandle RealSystem::OpenFolder(const char* path) { return os::OpenFolder(path); }

std::int64_t RealSystem::Read(FileHandle file, void* buffer, std::size_t size) {
  return os::Read(file, buffer, size);
}

std::int64_t RealSystem::ReadAt(FileHandle file, void* buffer, std::size_t size,
                                FileOffset offset) {
  return os::ReadAt(file, buffer, size, offset);
}

FileOffset RealSystem::Seek(FileHandle file, FileOffset offset) { return os::Seek(file, offset); }

std::int64_t RealSystem::Write(FileHandle file, const void* buffer, std::size_t size) {
  return os::Write(file, buffer, size);
}

int RealSystem::Flush(FileHandle file) { return os::Flush(file); }

int RealSystem::Close(FileHandle file) { return os::Close(file); }

int RealSystem::Status(FileHandle file, FileStatus& status) { return os::Status(file, status); }

int RealSystem::StatusOf(const char* path, FileStatus& status) {
  return os::StatusOf(path, status);
}

int RealSystem::SetAttributes(FileHandle file, FileAttributes attributes) {
  return os::SetAttributes(file, attributes);
}

int RealSystem::SetOwner(FileHandle file, FileOwner owner) { return os::SetOwner(file, owner); }

int RealSystem::LockExclusive(FileHandle file) { return os::LockExclusive(file); }

int RealSystem::RenameNoReplace(const char* from, const char* to) {
  return os::RenameNoReplace(from, to);
}

int RealSystem::Link(const char* from, const char* to) { return os::Link(from, to); }

int RealSystem::Delete(const char* path) { return os::Delete(path); }

int DeleteFromSignal(const char* path) { return os::Delete(path); }

}  // namespace sys
}  // namespace platform
