/*
 * Checks how FileError sorts errno codes into kinds while keeping the code itself, and that it
 * converts to true exactly when it holds an error. The table covers failures; the second test
 * covers success and the error built without a code.
 */
#include "platform/files/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {
namespace {

// The kinds that the callers above tell apart, from each code the system calls give for them.
TEST(FileErrorTest, KindsOfTheSystemCodes) {
  struct Case {
    int code;
    FileErrorKind kind;
  };
  // Several codes share a kind, so the kind alone does not give the code back: EACCES, EPERM and
  // EROFS are all Denied, while EIO, ENOSPC and EBUSY fall to Other.
  const Case cases[] = {
      {ENOENT, FileErrorKind::NotFound},   {ENOTDIR, FileErrorKind::PathNotFound},
      {EWOULDBLOCK, FileErrorKind::InUse}, {EEXIST, FileErrorKind::Exists},
      {EACCES, FileErrorKind::Denied},     {EPERM, FileErrorKind::Denied},
      {EISDIR, FileErrorKind::IsFolder},   {ENODEV, FileErrorKind::NotAFile},
      {ENXIO, FileErrorKind::NotAFile},    {ENOMEM, FileErrorKind::NoMemory},
      {EROFS, FileErrorKind::Denied},      {ENAMETOOLONG, FileErrorKind::NameTooLong},
      {EIO, FileErrorKind::Other},
      {ENOSPC, FileErrorKind::Other},      {EBUSY, FileErrorKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.code));
    const FileError err(c.code);
    EXPECT_TRUE(err);
    EXPECT_EQ(err.Kind(), c.kind);
    EXPECT_TRUE(err.Is(c.kind));
    EXPECT_EQ(err.Code(), c.code);
    // Missing covers both ways a path can lead nowhere: ENOENT, and ENOTDIR, where a part of the
    // path is not a folder.
    EXPECT_EQ(err.Missing(), c.kind == FileErrorKind::NotFound ||
                                 c.kind == FileErrorKind::PathNotFound);
    EXPECT_FALSE(err.Text().empty());
  }
}

TEST(FileErrorTest, SuccessAndOutOfMemory) {
  // Code 0 must equal the default-constructed value: no error, not an error of kind Other.
  for (const FileError& none : {FileError(), FileError(0)}) {
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Kind(), FileErrorKind::None);
    EXPECT_EQ(none.Code(), 0);
    EXPECT_FALSE(none.Missing());
  }
  // Takes no errno value, yet must match what FileError(ENOMEM) gives in the table above.
  const FileError memory = FileError::OutOfMemory();
  EXPECT_TRUE(memory);
  EXPECT_EQ(memory.Kind(), FileErrorKind::NoMemory);
  EXPECT_EQ(memory.Code(), ENOMEM);
}

}  // namespace
}  // namespace platform
