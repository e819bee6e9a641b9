// The system calls of the platform on a POSIX system: files, in the platform's own types,
// the standard streams, helper threads and whole pages of memory.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <utility>

#include "platform/files/page_memory.h"
#include "platform/files/sys_os.h"
#include "platform/files/write_all.h"
#include "platform/helper_thread.h"

namespace platform::sys {
namespace {

int Fd(FileHandle file) { return static_cast<int>(file.Value); }
FileHandle Handle(int fd) { return fd < 0 ? FileHandle{} : FileHandle{fd}; }

// Interrupted by a signal means nothing was done yet; the call is simply made again.
template <typename F>
auto Retrying(F call) {
  decltype(call()) result;
  while ((result = call()) < 0 && errno == EINTR) {
  }
  return result;
}

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void Convert(const struct stat& st, FileStatus& status) {
  status.Kind = S_ISREG(st.st_mode)   ? FileKind::Regular
                : S_ISDIR(st.st_mode) ? FileKind::Folder
                                      : FileKind::Other;
  status.Identity = FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                                 static_cast<std::uint64_t>(st.st_ino),
                                 static_cast<FileOffset>(st.st_size), Nanoseconds(st.st_mtim),
                                 Nanoseconds(st.st_ctim)};
  status.Attributes = FileAttributes{static_cast<std::uint32_t>(st.st_mode & 0777)};
  status.Owner = FileOwner{true, static_cast<std::uint32_t>(st.st_uid),
                           static_cast<std::uint32_t>(st.st_gid)};
}

}  // namespace

namespace os {

FileHandle OpenForReading(const char* path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; for a regular file it
  // changes nothing.
  return Handle(
      Retrying([&] { return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); }));
}

FileHandle CreateNew(const char* path) {
  // Its owner's alone from the first instant: a descriptor that another user opened before the
  // final bits were set would keep working after them.
  return Handle(Retrying(
      [&] { return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600); }));
}

FileHandle OpenFolder(const char* path) {
  return Handle(Retrying([&] { return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
}

std::int64_t Read(FileHandle file, void* buffer, std::size_t size) {
  return Retrying([&] { return ::read(Fd(file), buffer, size); });
}

std::int64_t ReadAt(FileHandle file, void* buffer, std::size_t size, FileOffset offset) {
  return Retrying([&] { return ::pread(Fd(file), buffer, size, static_cast<off_t>(offset)); });
}

FileOffset Seek(FileHandle file, FileOffset offset) {
  return ::lseek(Fd(file), static_cast<off_t>(offset), SEEK_SET);
}

std::int64_t Write(FileHandle file, const void* buffer, std::size_t size) {
  return Retrying([&] { return ::write(Fd(file), buffer, size); });
}

int Flush(FileHandle file) { return Retrying([&] { return ::fsync(Fd(file)); }); }

int Close(FileHandle file) {
  // Linux releases the descriptor even when close fails. Never retried: after EINTR the
  // descriptor is gone, and a second close could hit one opened meanwhile.
  if (::close(Fd(file)) < 0 && errno != EINTR) return -1;
  return 0;
}

int Status(FileHandle file, FileStatus& status) {
  struct stat st;
  if (::fstat(Fd(file), &st) < 0) return -1;
  Convert(st, status);
  return 0;
}

int StatusOf(const char* path, FileStatus& status) {
  struct stat st;
  if (::stat(path, &st) < 0) return -1;
  Convert(st, status);
  return 0;
}

int SetAttributes(FileHandle file, FileAttributes attributes) {
  return ::fchmod(Fd(file), static_cast<mode_t>(attributes.Bits & 0777));
}

int SetOwner(FileHandle file, FileOwner owner) {
  return ::fchown(Fd(file), static_cast<uid_t>(owner.User), static_cast<gid_t>(owner.Group));
}

int LockExclusive(FileHandle file) {
  return Retrying([&] { return ::flock(Fd(file), LOCK_EX | LOCK_NB); });
}

int Link(const char* from, const char* to) { return ::link(from, to); }

int Delete(const char* path) { return ::unlink(path); }

}  // namespace os

int FlushDataAside(FileHandle file) { return Retrying([&] { return ::fdatasync(Fd(file)); }); }

FileOwner ProcessOwner() {
  return FileOwner{true, static_cast<std::uint32_t>(::geteuid()),
                   static_cast<std::uint32_t>(::getegid())};
}

std::size_t FileNameStart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string StoredName(const std::string& path) { return path; }

std::string ErrorText(int errnoValue) { return std::strerror(errnoValue); }

std::string NormalizedName(std::string_view path) { return std::string(path); }

std::size_t PathLimit() { return PATH_MAX; }
std::size_t NameLimit() { return NAME_MAX; }

std::uint64_t UniqueSeed() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<std::uint64_t>(ts.tv_sec) << 30) ^ static_cast<std::uint64_t>(ts.tv_nsec) ^
         (static_cast<std::uint64_t>(::getpid()) << 44);
}

}  // namespace platform::sys

// --- The other system services of the platform. ---

namespace platform {

FileHandle StandardOutput() { return FileHandle{STDOUT_FILENO}; }
FileHandle StandardError() { return FileHandle{STDERR_FILENO}; }

int WriteAllTo(FileHandle stream, std::string_view text) {
  const int fd = static_cast<int>(stream.Value);
  return WriteAll([fd](const char* p, std::size_t n) { return ::write(fd, p, n); }, text.data(),
                  text.size());
}

int WriteTextTo(FileHandle stream, std::string_view text) { return WriteAllTo(stream, text); }

void WriteAllFromSignal(FileHandle stream, const char* text, std::size_t size) {
  const int fd = static_cast<int>(stream.Value);
  const int saved = errno;
  WriteAll([fd](const char* p, std::size_t n) { return ::write(fd, p, n); }, text, size);
  errno = saved;
}

bool StartHelperThread(std::thread& thread, std::function<void()> work) {
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  bool started = true;
  try {
    thread = std::thread(std::move(work));
  } catch (const std::exception&) {
    started = false;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

std::size_t PageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

}  // namespace platform
