#include "platform/sys.h"

#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace platform::sys {
namespace {

bool planSet = false;
FaultPlan plan;
long counted = 0;
std::vector<LoggedCall>* callLog = nullptr;

// Logs the call and decides whether the plan makes it fail; a failing call sets errno and is
// not performed. A rename logs both of its names.
bool Injected(Call kind, const char* path, int fd, const char* to = nullptr) {
  if (callLog != nullptr) {
    std::string target = path != nullptr ? std::string(path) : "fd " + std::to_string(fd);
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

#ifdef SYS_renameat2
int RenameAt2NoReplace(const char* from, const char* to) {
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
}
#else
int RenameAt2NoReplace(const char*, const char*) {
  errno = ENOSYS;
  return -1;
}
#endif

// Interrupted by a signal means nothing was done yet; the call is simply made again.
template <typename F>
auto Retrying(F call) {
  decltype(call()) result;
  while ((result = call()) < 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace

int Open(const char* path, int flags, mode_t mode, Call kind) {
  if (Injected(kind, path, -1)) return -1;
  return Retrying([&] { return ::open(path, flags, mode); });
}

ssize_t Read(int fd, void* buffer, std::size_t size) {
  if (Injected(Call::Read, nullptr, fd)) return -1;
  return Retrying([&] { return ::read(fd, buffer, size); });
}

ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset) {
  if (Injected(Call::Read, nullptr, fd)) return -1;
  return Retrying([&] { return ::pread(fd, buffer, size, offset); });
}

off_t Seek(int fd, off_t offset) {
  if (Injected(Call::Seek, nullptr, fd)) return -1;
  return ::lseek(fd, offset, SEEK_SET);
}

ssize_t Write(int fd, const void* buffer, std::size_t size) {
  if (Injected(Call::Write, nullptr, fd)) return -1;
  return Retrying([&] { return ::write(fd, buffer, size); });
}

int Fsync(int fd) {
  if (Injected(Call::Flush, nullptr, fd)) return -1;
  return Retrying([&] { return ::fsync(fd); });
}

int Close(int fd) {
  // Linux releases the descriptor even when close fails, so an injected failure releases it
  // too. Never retried: after EINTR the descriptor is gone, and a second close could hit one
  // opened meanwhile.
  if (Injected(Call::Close, nullptr, fd)) {
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  if (::close(fd) < 0 && errno != EINTR) return -1;
  return 0;
}

int Fstat(int fd, struct stat* st) {
  if (Injected(Call::Stat, nullptr, fd)) return -1;
  return ::fstat(fd, st);
}

int Stat(const char* path, struct stat* st) {
  if (Injected(Call::Stat, path, -1)) return -1;
  return ::stat(path, st);
}

int Fchmod(int fd, mode_t mode) {
  if (Injected(Call::Chmod, nullptr, fd)) return -1;
  return ::fchmod(fd, mode);
}

int Fchown(int fd, uid_t owner, gid_t group) {
  if (Injected(Call::Chmod, nullptr, fd)) return -1;
  return ::fchown(fd, owner, group);
}

int LockExclusive(int fd) {
  if (Injected(Call::Lock, nullptr, fd)) return -1;
  return Retrying([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
}

int RenameNoReplace(const char* from, const char* to) {
  if (Injected(Call::Rename, from, -1, to)) return -1;
  if (RenameAt2NoReplace(from, to) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return -1;
  // The file system cannot rename without replacing. A plain rename would overwrite a file
  // that appeared under `to`, so the new name is made a hard link, which fails on an existing
  // name, and the old one is then removed.
  if (::link(from, to) < 0) return -1;
  if (Injected(Call::Delete, from, -1) || ::unlink(from) < 0) {
    int err = errno;
    ::unlink(to);  // back to the one name the file had; the link just made is ours
    errno = err;
    return -1;
  }
  return 0;
}

int RenameNoReplaceFromSignal(const char* from, const char* to) {
  if (RenameAt2NoReplace(from, to) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return -1;
  if (::link(from, to) < 0) return -1;
  if (::unlink(from) < 0) {
    int err = errno;
    ::unlink(to);
    errno = err;
    return -1;
  }
  return 0;
}

int Unlink(const char* path) {
  if (Injected(Call::Delete, path, -1)) return -1;
  return ::unlink(path);
}

void SetFaultPlan(const FaultPlan& newPlan) {
  plan = newPlan;
  planSet = true;
  counted = 0;
}

void ClearFaultPlan() {
  planSet = false;
  plan = FaultPlan{};
}

long CallsCounted() { return counted; }

void SetCallLog(std::vector<LoggedCall>* log) { callLog = log; }

}  // namespace platform::sys
