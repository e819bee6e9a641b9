#include "platform/files/sys.h"

#include <sys/mman.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/page_memory.h"
#include "platform/files/sys_os.h"
#include "support/test_system.h"

namespace platform::sys {
namespace {

namespace fs = std::filesystem;
using testing_support::Call;
using testing_support::LoggedCall;

// The real system behind the tests' decorator, whose faults and log are tried here too.
testing_support::TestSystem& Sys() { return testing_support::TheSystem(); }

class SysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fortix-sys-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    Sys().ClearFaultPlan();
    Sys().SetCallLog(nullptr);
    fs::remove_all(dir_);
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  void Put(const char* name, const char* text) const { std::ofstream(Path(name)) << text; }
  std::string Slurp(const char* name) const {
    std::ifstream in(Path(name));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string dir_;
};

TEST_F(SysTest, FaultPlanPicksTheNthMatchingCall) {
  // The plan's parts, not a FaultPlan: a table of them with their empty actions makes GCC 12
  // warn of an uninitialised std::function.
  struct Case {
    const char* name;
    Call kind;
    long failAt;
    bool persist;
    std::vector<bool> wantFailing;  // for: stat, unlink, stat, unlink, stat
  };
  const Case cases[] = {
      {"second stat", Call::Stat, 2, false, {false, false, true, false, false}},
      {"from the second stat on", Call::Stat, 2, true, {false, false, true, false, true}},
      {"any third call", Call::Any, 3, false, {false, false, true, false, false}},
      {"counting only", Call::Stat, 0, false, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sys().SetFaultPlan({c.kind, c.failAt, EIO, c.persist});
    std::vector<bool> failing;
    FileStatus st;
    for (int i = 0; i < 5; ++i) {
      errno = 0;
      int result =
          i % 2 == 0 ? Sys().StatusOf(dir_.c_str(), st) : Sys().Delete(Path("missing").c_str());
      bool injected = result < 0 && errno == EIO;
      failing.push_back(injected);
      if (!injected && i % 2 == 1) {
        EXPECT_EQ(errno, ENOENT);  // the real call was made
      }
    }
    EXPECT_EQ(failing, c.wantFailing);
    EXPECT_EQ(Sys().CallsCounted(), c.kind == Call::Any ? 5 : 3);
    Sys().ClearFaultPlan();
  }
}

TEST_F(SysTest, FailingCallIsNotMade) {
  Put("keep", "kept");
  Sys().SetFaultPlan({Call::Delete, 1, EACCES, false});
  EXPECT_EQ(Sys().Delete(Path("keep").c_str()), -1);
  EXPECT_EQ(errno, EACCES);
  Sys().SetFaultPlan({Call::OpenWrite, 1, ENOSPC, false});
  EXPECT_FALSE(Sys().CreateNew(Path("new").c_str()).Open());
  EXPECT_EQ(errno, ENOSPC);
  Sys().SetFaultPlan({Call::Rename, 1, EXDEV, false});
  EXPECT_EQ(platform::RenameNoReplace(Sys(), Path("keep").c_str(), Path("moved").c_str()), -1);
  EXPECT_EQ(errno, EXDEV);
  Sys().ClearFaultPlan();
  EXPECT_EQ(Slurp("keep"), "kept");
  EXPECT_FALSE(fs::exists(Path("new")));
  EXPECT_FALSE(fs::exists(Path("moved")));
}

TEST_F(SysTest, RenameNeverReplaces) {
  Put("a", "A");
  Put("b", "B");
  EXPECT_EQ(platform::RenameNoReplace(Sys(), Path("a").c_str(), Path("b").c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Slurp("a"), "A");
  EXPECT_EQ(Slurp("b"), "B");
  EXPECT_EQ(platform::RenameNoReplace(Sys(), Path("a").c_str(), Path("c").c_str()), 0);
  EXPECT_FALSE(fs::exists(Path("a")));
  EXPECT_EQ(Slurp("c"), "A");
}

// The portable build (FORTIX_PORTABLE_POSIX) stands for a system without Linux's own calls: its
// rename goes by link and unlink, with no write-out hint and no populate, and still never
// replaces.
TEST_F(SysTest, ThePortableBuildUsesOnlyWhatEveryPOSIXSystemHas) {
  if (!FORTIX_PORTABLE_POSIX) GTEST_SKIP() << "built with the calls of this system";
  Put("a", "A");
  EXPECT_EQ(os::RenameNoReplace(Path("a").c_str(), Path("c").c_str()), -1);
  EXPECT_EQ(errno, ENOSYS);
  EXPECT_EQ(Slurp("a"), "A") << "nothing moved";
  const std::size_t bytes = 4 * PageSize();
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  EXPECT_FALSE(BringPagesIn(pages, bytes));
  ::munmap(pages, bytes);
}

TEST_F(SysTest, CallLogNamesPathsAndDescriptors) {
  std::vector<LoggedCall> log;
  Sys().SetCallLog(&log);
  FileHandle file = Sys().CreateNew(Path("f").c_str());
  ASSERT_TRUE(file.Open());
  EXPECT_EQ(Sys().Write(file, "x", 1), 1);
  EXPECT_EQ(Sys().Close(file), 0);
  EXPECT_EQ(platform::RenameNoReplace(Sys(), Path("f").c_str(), Path("g").c_str()), 0);
  Sys().SetCallLog(nullptr);
  const std::string fdName = "file " + std::to_string(file.Value);
  // Without a rename that never replaces, it is a link and the old name's removal, which is a
  // call of its own.
  ASSERT_EQ(log.size(), FORTIX_PORTABLE_POSIX ? 5u : 4u);
  EXPECT_EQ(log[0].Kind, Call::OpenWrite);
  EXPECT_EQ(log[0].Target, Path("f"));
  EXPECT_EQ(log[1].Kind, Call::Write);
  EXPECT_EQ(log[1].Target, fdName);
  EXPECT_EQ(log[2].Kind, Call::Close);
  EXPECT_EQ(log[2].Target, fdName);
  EXPECT_EQ(log[3].Kind, Call::Rename);
  EXPECT_EQ(log[3].Target, Path("f") + " -> " + Path("g"));
  if (FORTIX_PORTABLE_POSIX) {
    EXPECT_EQ(log[4].Kind, Call::Delete);
    EXPECT_EQ(log[4].Target, Path("f"));
  }
}

}  // namespace
}  // namespace platform::sys
