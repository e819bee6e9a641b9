// Why a file operation failed, in the platform's own words: the layers above tell a missing
// file from one in use or a folder by its kind, and never see a system's error numbers. The
// system's code rides along so that the run-time report can number and name it as ever.
#pragma once

#include <string>

namespace platform {

enum class FileErrorKind {
  None,          // no failure
  NotFound,      // no file of that name
  PathNotFound,  // a folder on the way is missing or is not a folder
  InUse,         // another run (or program) holds the file's lock
  Exists,        // the name that was to be made is taken
  Denied,        // not allowed, a read-only file system included
  NameTooLong,   // more than the file system takes
  IsFolder,      // a folder where a file was wanted
  NotAFile,      // a FIFO, a device or a socket
  NoMemory,
  Other,
};

class FileError {
 public:
  FileError() = default;
  // The platform's own use: `systemCode` as its system calls report it, 0 for success.
  explicit FileError(int systemCode);
  static FileError OutOfMemory();

  FileErrorKind Kind() const { return kind_; }
  bool Is(FileErrorKind kind) const { return kind_ == kind; }
  // Either of the two ways a name names nothing.
  bool Missing() const { return Is(FileErrorKind::NotFound) || Is(FileErrorKind::PathNotFound); }
  explicit operator bool() const { return code_ != 0; }
  int Code() const { return code_; }
  // What it means, in words, for a report.
  std::string Text() const;

 private:
  int code_ = 0;
  FileErrorKind kind_ = FileErrorKind::None;
};

}  // namespace platform
