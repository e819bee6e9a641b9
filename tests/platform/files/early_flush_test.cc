/*
 * Starts a flush with Kick and collects its result with Finish on the same descriptor. The failure
 * has to survive until Finish asks for it and is then handed over just once.
 */
#include "platform/files/early_flush.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

TEST(EarlyFlush, KeepsTheFirstFailureForTheFinalFlush) {
  // A pipe cannot be synced: every flush of the helper fails with EINVAL.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  platform::EarlyFlush flush;
  ASSERT_TRUE(flush.Kick(platform::FileHandle{ends[1]}));
  EXPECT_EQ(flush.Finish(platform::FileHandle{ends[1]}), EINVAL);
  EXPECT_EQ(flush.Finish(platform::FileHandle{ends[1]}), 0) << "finished: nothing more to report for that file";
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(EarlyFlush, AFileThatSyncsReportsNothing) {
  // The temporary file has no name to clean up, and fclose at the end also closes fd.
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  int fd = ::fileno(file);
  ASSERT_EQ(::write(fd, "data", 4), 4);
  platform::EarlyFlush flush;
  ASSERT_TRUE(flush.Kick(platform::FileHandle{fd}));
  EXPECT_EQ(flush.Finish(platform::FileHandle{fd}), 0);
  EXPECT_EQ(flush.Finish(platform::FileHandle{}), 0) << "another file was never kicked";
  std::fclose(file);
}

}  // namespace
