#include "platform/files/sys.h"

#include <cerrno>
#include <string>
#include <utility>

#include "platform/files/sys_os.h"

namespace platform::sys {
namespace {

bool planSet = false;
bool locksRefused = false;
FaultPlan plan;
long counted = 0;
std::vector<LoggedCall>* callLog = nullptr;

// Logs the call and decides whether the plan makes it fail; a failing call sets errno and is
// not performed. A rename logs both of its names.
bool Injected(Call kind, const char* path, FileHandle file, const char* to = nullptr) {
  if (callLog != nullptr) {
    std::string target =
        path != nullptr ? std::string(path) : "file " + std::to_string(file.Value);
    if (to != nullptr) target.append(" -> ").append(to);
    callLog->push_back({kind, std::move(target)});
  }
  if (!planSet || (plan.Kind != Call::Any && plan.Kind != kind)) return false;
  ++counted;
  if (plan.FailAt <= 0) return false;
  if (plan.Action) {
    if (counted == plan.FailAt) plan.Action();
    return false;
  }
  if (counted == plan.FailAt || (plan.Persist && counted > plan.FailAt)) {
    errno = plan.Errno;
    return true;
  }
  return false;
}

FileHandle Failed() { return FileHandle{}; }

}  // namespace

FileHandle OpenForReading(const char* path) {
  return Injected(Call::OpenRead, path, {}) ? Failed() : os::OpenForReading(path);
}

FileHandle CreateNew(const char* path) {
  return Injected(Call::OpenWrite, path, {}) ? Failed() : os::CreateNew(path);
}

FileHandle OpenFolder(const char* path) {
  return Injected(Call::OpenDir, path, {}) ? Failed() : os::OpenFolder(path);
}

std::int64_t Read(FileHandle file, void* buffer, std::size_t size) {
  return Injected(Call::Read, nullptr, file) ? -1 : os::Read(file, buffer, size);
}

std::int64_t ReadAt(FileHandle file, void* buffer, std::size_t size, FileOffset offset) {
  return Injected(Call::Read, nullptr, file) ? -1 : os::ReadAt(file, buffer, size, offset);
}

FileOffset Seek(FileHandle file, FileOffset offset) {
  return Injected(Call::Seek, nullptr, file) ? -1 : os::Seek(file, offset);
}

std::int64_t Write(FileHandle file, const void* buffer, std::size_t size) {
  return Injected(Call::Write, nullptr, file) ? -1 : os::Write(file, buffer, size);
}

int Flush(FileHandle file) { return Injected(Call::Flush, nullptr, file) ? -1 : os::Flush(file); }

int Close(FileHandle file) {
  // A failing close still releases the file, so an injected failure releases it too.
  if (Injected(Call::Close, nullptr, file)) {
    int err = errno;
    os::Close(file);
    errno = err;
    return -1;
  }
  return os::Close(file);
}

int Status(FileHandle file, FileStatus& status) {
  return Injected(Call::Stat, nullptr, file) ? -1 : os::Status(file, status);
}

int StatusOf(const char* path, FileStatus& status) {
  return Injected(Call::Stat, path, {}) ? -1 : os::StatusOf(path, status);
}

int SetAttributes(FileHandle file, FileAttributes attributes) {
  return Injected(Call::Chmod, nullptr, file) ? -1 : os::SetAttributes(file, attributes);
}

int SetOwner(FileHandle file, FileOwner owner) {
  return Injected(Call::Chmod, nullptr, file) ? -1 : os::SetOwner(file, owner);
}

int LockExclusive(FileHandle file) {
  if (Injected(Call::Lock, nullptr, file)) return -1;
  if (locksRefused) {
    errno = ENOLCK;
    return -1;
  }
  return os::LockExclusive(file);
}

int RenameNoReplace(const char* from, const char* to) {
  if (Injected(Call::Rename, from, {}, to)) return -1;
  if (os::RenameNoReplace(from, to) == 0) return 0;
  if (errno != ENOSYS) return -1;
  // The file system cannot rename without replacing. A plain rename would overwrite a file
  // that appeared under `to`, so the new name is made a link, which fails on an existing name,
  // and the old one is then removed.
  if (os::Link(from, to) < 0) return -1;
  if (Injected(Call::Delete, from, {}) || os::Delete(from) < 0) {
    int err = errno;
    os::Delete(to);  // back to the one name the file had; the link just made is ours
    errno = err;
    return -1;
  }
  return 0;
}

int Delete(const char* path) { return Injected(Call::Delete, path, {}) ? -1 : os::Delete(path); }

int RenameNoReplaceFromSignal(const char* from, const char* to) {
  if (os::RenameNoReplace(from, to) == 0) return 0;
  if (errno != ENOSYS || os::Link(from, to) < 0) return -1;
  if (os::Delete(from) < 0) {
    int err = errno;
    os::Delete(to);
    errno = err;
    return -1;
  }
  return 0;
}

int DeleteFromSignal(const char* path) { return os::Delete(path); }

int StatusFromSignal(FileHandle file, FileStatus& status) { return os::Status(file, status); }

int StatusOfFromSignal(const char* path, FileStatus& status) {
  return os::StatusOf(path, status);
}

void SetFaultPlan(const FaultPlan& newPlan) {
  plan = newPlan;
  planSet = true;
  counted = 0;
}

void ClearFaultPlan() {
  planSet = false;
  plan = FaultPlan{};
  locksRefused = false;
}

void RefuseLocks(bool refused) { locksRefused = refused; }

long CallsCounted() { return counted; }

void SetCallLog(std::vector<LoggedCall>* log) { callLog = log; }

}  // namespace platform::sys
