// The system the tests hand the program: the real one, behind a decorator that logs every call
// and makes any one of them fail, so that each failure a file operation can meet is tried.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/files/sys.h"
#include "platform/files/system.h"

namespace testing_support {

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

// A call as the log keeps it: its kind and its path, or "file N" for calls on an open file
// ("from -> to" for a rename).
struct LoggedCall {
  Call Kind;
  std::string Target;
};

class TestSystem final : public platform::System {
 public:
  void SetFaultPlan(const FaultPlan& plan);
  // Also clears RefuseLocks.
  void ClearFaultPlan();
  // Every LockExclusive fails with ENOLCK, as where the file system keeps no locks; the calls
  // are logged and counted as ever, and a plan may still fail them its own way.
  void RefuseLocks(bool refused) { locksRefused_ = refused; }
  long CallsCounted() const { return counted_; }  // matching calls since SetFaultPlan
  // Each call is appended to `log`; nullptr stops logging.
  void SetCallLog(std::vector<LoggedCall>* log) { callLog_ = log; }

  platform::FileHandle OpenForReading(const char* path) override;
  platform::FileHandle CreateNew(const char* path) override;
  platform::FileHandle OpenFolder(const char* path) override;
  std::int64_t Read(platform::FileHandle file, void* buffer, std::size_t size) override;
  std::int64_t ReadAt(platform::FileHandle file, void* buffer, std::size_t size,
                      platform::FileOffset offset) override;
  platform::FileOffset Seek(platform::FileHandle file, platform::FileOffset offset) override;
  std::int64_t Write(platform::FileHandle file, const void* buffer, std::size_t size) override;
  int Flush(platform::FileHandle file) override;
  int Close(platform::FileHandle file) override;
  int Status(platform::FileHandle file, platform::FileStatus& status) override;
  int StatusOf(const char* path, platform::FileStatus& status) override;
  int SetAttributes(platform::FileHandle file, platform::FileAttributes attributes) override;
  int SetOwner(platform::FileHandle file, platform::FileOwner owner) override;
  int LockExclusive(platform::FileHandle file) override;
  int RenameNoReplace(const char* from, const char* to) override;
  int Link(const char* from, const char* to) override;
  int Delete(const char* path) override;

 private:
  // Logs the call and decides whether the plan makes it fail; a failing call sets errno and is
  // not made. A rename logs both of its names.
  bool Injected(Call kind, const char* path, platform::FileHandle file,
                const char* to = nullptr);

  platform::sys::RealSystem real_;
  bool planSet_ = false;
  bool locksRefused_ = false;
  FaultPlan plan_;
  long counted_ = 0;
  std::vector<LoggedCall>* callLog_ = nullptr;
};

// The one the tests hand every run, so that a plan set beside a run reaches its calls.
TestSystem& TheSystem();

}  // namespace testing_support
