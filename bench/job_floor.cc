// The floor of an accepted run: what any program must do to keep Fortix's promises about the
// files, and nothing else (no parsing, no screen):
//
//   job_floor [--older] SCENARIO.ini
//
// holds the scenario with an advisory lock (one run per scenario), makes the lock file beside it
// (SCENARIO.lock, holding the scenario's name), renames the scenario to its backup name
// (SCENARIO.bak) without replacing anything and flushes the folder, reads the backup once for
// the list, then reads it again while writing a new file beside it under a temporary name with
// the backup's permission bits, flushes that file, places it under the scenario's name without
// replacing anything and flushes the folder, and removes the lock file. With --older, the
// scenario has a backup from an earlier run, as on a map maker's every run but the first: that
// older backup is held, moved aside (SCENARIO.bak.fortix-older) and the folder flushed before the
// scenario moves, and deleted once the new file is placed; without it there must be no backup.
// bench/compare.sh measures Fortix against it.
//
// Each step is one function, called from main in the order Fortix makes them; a step that every
// run comes to need is one more function and one more call. A failed call ends the program with
// exit code 1 and the call named on standard error, so that a benchmark cannot time a floor
// that skipped its work.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

// As dd bs=1M: its pages are touched only as far as a read fills them.
char buffer[1 << 20];

[[noreturn]] void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "job_floor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

struct Names {
  std::string Scenario, Own, Backup, Older, Lock, Temporary, Folder;
};

Names NamesFor(const std::string& scenario) {
  Names names;
  names.Scenario = scenario;
  const std::size_t slash = scenario.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  names.Folder = start == 0 ? std::string(".") : scenario.substr(0, start);
  const std::string own = scenario.substr(start);
  names.Own = own;
  const std::string stem =
      scenario.substr(0, start) + own.substr(0, own.size() > 4 ? own.size() - 4 : 0);
  names.Backup = stem + ".bak";
  names.Older = names.Backup + ".fortix-older";
  names.Lock = stem + ".lock";
  names.Temporary =
      scenario.substr(0, start) + "." + own + ".floor-" + std::to_string(::getpid());
  return names;
}

int Open(const std::string& name, int flags, mode_t mode = 0) {
  int fd;
  while ((fd = ::open(name.c_str(), flags | O_CLOEXEC, mode)) < 0 && errno == EINTR) {
  }
  if (fd < 0) Fail("open", name);
  return fd;
}

void Close(int fd, const std::string& name) {
  if (::close(fd) < 0) Fail("close", name);
}

// Where the file system has no such rename, a new link and the old name's removal do the same.
void RenameNoReplace(const std::string& from, const std::string& to) {
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) ==
      0)
    return;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) Fail("rename", from);
  if (::link(from.c_str(), to.c_str()) < 0) Fail("link", from);
  if (::unlink(from.c_str()) < 0) Fail("unlink", from);
}

void FlushFolder(const Names& names) {
  const int folder = Open(names.Folder, O_RDONLY | O_DIRECTORY);
  if (::fsync(folder) < 0) Fail("fsync", names.Folder);
  Close(folder, names.Folder);
}

// Reads the whole file from its start; with `out` open, writes every byte read to it.
void ReadWhole(int in, const std::string& name, int out = -1, const std::string& outName = {}) {
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(in, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("read", name);
    if (n == 0) return;
    at += n;
    for (ssize_t done = 0; out >= 0 && done < n;) {
      const ssize_t m = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (m < 0 && errno == EINTR) continue;
      if (m < 0) Fail("write", outName);
      done += m;
    }
  }
}

int HoldScenario(const Names& names) {
  const int held = Open(names.Scenario, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (::flock(held, LOCK_EX | LOCK_NB) < 0) Fail("lock", names.Scenario);
  return held;
}

// Made anew, holding the scenario's name, so that another program sees whose run this is.
void MakeLockFile(const Names& names) {
  const int lock = Open(names.Lock, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0600);
  if (::write(lock, names.Own.data(), names.Own.size()) != static_cast<ssize_t>(names.Own.size()))
    Fail("write", names.Lock);
  Close(lock, names.Lock);
}

void RemoveLockFile(const Names& names) {
  if (::unlink(names.Lock.c_str()) < 0) Fail("unlink", names.Lock);
}

// Held while it moves, so that the backup of a run still going on is never taken.
void MoveOlderBackupAside(const Names& names) {
  const int older = Open(names.Backup, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (::flock(older, LOCK_EX | LOCK_NB) < 0) Fail("lock", names.Backup);
  RenameNoReplace(names.Backup, names.Older);
  FlushFolder(names);
  Close(older, names.Older);
}

// One generation: once the new file is placed, the backup is the scenario as it was.
void DeleteOlderBackup(const Names& names) {
  if (::unlink(names.Older.c_str()) < 0) Fail("unlink", names.Older);
}

void MoveToBackup(const Names& names) {
  RenameNoReplace(names.Scenario, names.Backup);
  FlushFolder(names);
}

void ReadForList(int held, const Names& names) { ReadWhole(held, names.Backup); }

void WriteNewFile(int held, const Names& names) {
  struct stat source;
  if (::fstat(held, &source) < 0) Fail("fstat", names.Backup);
  const int out = Open(names.Temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0600);
  if (::fchmod(out, source.st_mode & 0777) < 0) Fail("fchmod", names.Temporary);
  ReadWhole(held, names.Backup, out, names.Temporary);
  if (::fsync(out) < 0) Fail("fsync", names.Temporary);
  Close(out, names.Temporary);
}

void PlaceNewFile(const Names& names) {
  RenameNoReplace(names.Temporary, names.Scenario);
  FlushFolder(names);
}

}  // namespace

int main(int argc, char** argv) {
  const bool older = argc == 3 && std::strcmp(argv[1], "--older") == 0;
  if (argc != 2 + (older ? 1 : 0)) {
    std::fprintf(stderr, "usage: job_floor [--older] SCENARIO.ini\n");
    return 2;
  }
  const Names names = NamesFor(argv[argc - 1]);
  const int held = HoldScenario(names);
  MakeLockFile(names);
  if (older) MoveOlderBackupAside(names);
  MoveToBackup(names);
  ReadForList(held, names);
  WriteNewFile(held, names);
  PlaceNewFile(names);
  if (older) DeleteOlderBackup(names);
  RemoveLockFile(names);
  Close(held, names.Backup);
  return 0;
}
