// The platform's own words for files: offsets and sizes, what tells one file and its contents
// from another, and what a rewrite carries over. Every operating system's calls are given in
// these, so that nothing above the seam sees one system's types.
#pragma once

#include <cstdint>

namespace platform {

// An offset in a file or a file's size, in bytes: 64 bits everywhere.
using FileOffset = std::int64_t;

// An open file or folder as the operating system names it: a descriptor or a handle.
struct FileHandle {
  std::intptr_t Value = -1;
  bool Open() const { return Value != -1; }
  bool operator==(const FileHandle&) const = default;
};

// What tells a file's contents apart from what they were at another look: a file changed or
// replaced in between differs in at least one of these. Volume and File name the file itself
// (device and inode; volume serial and file index). A Volume of 0 is one the system could not
// tell (wine gives 0 for a file opened before a rename); it then goes by the file alone.
struct FileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t File = 0;
  FileOffset Size = -1;
  std::int64_t ModifiedNs = 0;
  std::int64_t ChangedNs = 0;
  bool SameFileAs(const FileIdentity& other) const {
    return (Volume == other.Volume || Volume == 0 || other.Volume == 0) && File == other.File;
  }
  bool operator==(const FileIdentity& other) const {
    return SameFileAs(other) && Size == other.Size && ModifiedNs == other.ModifiedNs &&
           ChangedNs == other.ChangedNs;
  }
};

// What a rewrite keeps of the file it replaces: the permission bits, or the attributes.
struct FileAttributes {
  std::uint32_t Bits = 0;
  bool operator==(const FileAttributes&) const = default;
};

// A file's owning user and group, where the system has them.
struct FileOwner {
  bool Known = false;
  std::uint32_t User = 0;
  std::uint32_t Group = 0;
  bool operator==(const FileOwner&) const = default;
};

enum class FileKind { Regular, Folder, Other };

struct FileStatus {
  FileKind Kind = FileKind::Other;
  FileIdentity Identity;
  FileAttributes Attributes;
  FileOwner Owner;
};

}  // namespace platform
