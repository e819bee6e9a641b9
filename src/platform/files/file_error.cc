/*
 * Sorts a system error code into a kind once, at construction, and keeps the code so the wording
 * can be looked up later.
 */
#include "platform/files/file_error.h"

#include <cerrno>

#include "platform/files/sys.h"

namespace platform {
namespace {

FileErrorKind KindOf(int code) {
  if (code == 0) return FileErrorKind::None;
  if (code == ENOENT) return FileErrorKind::NotFound;
  if (code == ENOTDIR) return FileErrorKind::PathNotFound;
  // HeldFile::Hold passes this code when the lock is already taken.
  if (code == EWOULDBLOCK) return FileErrorKind::InUse;
  if (code == EEXIST) return FileErrorKind::Exists;
  if (code == EACCES || code == EPERM || code == EROFS) return FileErrorKind::Denied;
  if (code == ENAMETOOLONG) return FileErrorKind::NameTooLong;
  if (code == EISDIR) return FileErrorKind::IsFolder;
  // OpenRegularFile sets ENODEV itself for anything neither regular file nor folder.
  if (code == ENODEV || code == ENXIO) return FileErrorKind::NotAFile;
  if (code == ENOMEM) return FileErrorKind::NoMemory;
  // An unlisted code such as EIO still tests as a failure, since operator bool reads the code.
  return FileErrorKind::Other;
}

}  // namespace

FileError::FileError(int systemCode) : code_(systemCode), kind_(KindOf(systemCode)) {}

FileError FileError::OutOfMemory() { return FileError(ENOMEM); }

std::string FileError::Text() const { return sys::ErrorText(code_); }

}  // namespace platform
