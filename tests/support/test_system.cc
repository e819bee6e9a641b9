/*
 * Puts a decision point in front of the real file operations. Apart from Link, each operation
 * first asks Injected, which logs the call, counts it against the current plan and says whether it
 * must fail; if so, the operation returns an empty handle or -1 with errno set, otherwise it
 * forwards to real_. Plan, count and log pointer are shared by all operations, so a plan has to be
 * set before the calls it is meant to number.
 */
#include "support/test_system.h"

#include <cerrno>
#include <utility>

namespace testing_support {

using platform::FileHandle;

bool TestSystem::Injected(Call kind, const char* path, FileHandle file, const char* to) {
  // Logging comes before the plan is looked at, so calls that are made to fail appear in the log
  // too, and a log works without a plan.
  if (callLog_ != nullptr) {
    std::string target =
        path != nullptr ? std::string(path) : "file " + std::to_string(file.Value);
    if (to != nullptr) target.append(" -> ").append(to);
    callLog_->push_back({kind, std::move(target)});
  }
  if (!planSet_ || (plan_.Kind != Call::Any && plan_.Kind != kind)) return false;
  ++counted_;
  if (plan_.FailAt <= 0) return false;
  if (plan_.Action) {
    // The count has already gone up, so calls the action itself makes through this object get
    // later numbers and do not start it again.
    if (counted_ == plan_.FailAt) plan_.Action();
    return false;
  }
  // With FailAt 3, calls 1 and 2 pass and 3 fails; call 4 passes again unless Persist is set.
  if (counted_ == plan_.FailAt || (plan_.Persist && counted_ > plan_.FailAt)) {
    errno = plan_.Errno;
    return true;
  }
  return false;
}

void TestSystem::SetFaultPlan(const FaultPlan& plan) {
  plan_ = plan;
  planSet_ = true;
  counted_ = 0;
}

// The count is left as it is, so CallsCounted can still be read afterwards; the call log stays
// attached as well.
void TestSystem::ClearFaultPlan() {
  planSet_ = false;
  plan_ = FaultPlan{};
  locksRefused_ = false;
}

FileHandle TestSystem::OpenForReading(const char* path) {
  return Injected(Call::OpenRead, path, {}) ? FileHandle{} : real_.OpenForReading(path);
}

FileHandle TestSystem::CreateNew(const char* path) {
  return Injected(Call::OpenWrite, path, {}) ? FileHandle{} : real_.CreateNew(path);
}

FileHandle TestSystem::OpenFolder(const char* path) {
  return Injected(Call::OpenDir, path, {}) ? FileHandle{} : real_.OpenFolder(path);
}

std::int64_t TestSystem::Read(FileHandle file, void* buffer, std::size_t size) {
  return Injected(Call::Read, nullptr, file) ? -1 : real_.Read(file, buffer, size);
}

// Shares its kind with Read, so a plan numbers both in one sequence.
std::int64_t TestSystem::ReadAt(FileHandle file, void* buffer, std::size_t size,
                                platform::FileOffset offset) {
  return Injected(Call::Read, nullptr, file) ? -1 : real_.ReadAt(file, buffer, size, offset);
}

platform::FileOffset TestSystem::Seek(FileHandle file, platform::FileOffset offset) {
  return Injected(Call::Seek, nullptr, file) ? -1 : real_.Seek(file, offset);
}

std::int64_t TestSystem::Write(FileHandle file, const void* buffer, std::size_t size) {
  return Injected(Call::Write, nullptr, file) ? -1 : real_.Write(file, buffer, size);
}

int TestSystem::Flush(FileHandle file) {
  return Injected(Call::Flush, nullptr, file) ? -1 : real_.Flush(file);
}

int TestSystem::Close(FileHandle file) {
  // A failing close still releases the file, so an injected failure releases it too.
  if (Injected(Call::Close, nullptr, file)) {
    // The real close may change errno, so the planned value is put back for the caller to see.
    int err = errno;
    real_.Close(file);
    errno = err;
    return -1;
  }
  return real_.Close(file);
}

int TestSystem::Status(FileHandle file, platform::FileStatus& status) {
  return Injected(Call::Stat, nullptr, file) ? -1 : real_.Status(file, status);
}

int TestSystem::StatusOf(const char* path, platform::FileStatus& status) {
  return Injected(Call::Stat, path, {}) ? -1 : real_.StatusOf(path, status);
}

int TestSystem::SetAttributes(FileHandle file, platform::FileAttributes attributes) {
  return Injected(Call::Chmod, nullptr, file) ? -1 : real_.SetAttributes(file, attributes);
}

int TestSystem::SetOwner(FileHandle file, platform::FileOwner owner) {
  return Injected(Call::Chmod, nullptr, file) ? -1 : real_.SetOwner(file, owner);
}

int TestSystem::LockExclusive(FileHandle file) {
  // The plan is asked first, so its errno wins over ENOLCK when both would refuse the lock.
  if (Injected(Call::Lock, nullptr, file)) return -1;
  if (locksRefused_) {
    errno = ENOLCK;
    return -1;
  }
  return real_.LockExclusive(file);
}

int TestSystem::RenameNoReplace(const char* from, const char* to) {
  return Injected(Call::Rename, from, {}, to) ? -1 : real_.RenameNoReplace(from, to);
}

// The second name of the fallback rename is part of the rename, logged and failed as such.
int TestSystem::Link(const char* from, const char* to) { return real_.Link(from, to); }

int TestSystem::Delete(const char* path) {
  return Injected(Call::Delete, path, {}) ? -1 : real_.Delete(path);
}

// Built on the first call and shared from then on, so a plan or a lock refusal lasts from one test
// to the next until it is cleared.
TestSystem& TheSystem() {
  static TestSystem system;
  return system;
}

}  // namespace testing_support
