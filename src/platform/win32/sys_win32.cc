// The system calls of the platform on Windows: files, in the platform's own types, with the same
// guarantees as on POSIX (a new file is created beside the old one with CREATE_NEW, flushed
// with FlushFileBuffers and put in place by a rename that never replaces and is written
// through), the standard streams, helper threads and whole pages of memory. Names are UTF-8
// inside the program and UTF-16 at every call; Windows' errors become the nearest <cerrno>
// value, so the report numbers them as DOS did: 2, 3, 4, 5, 6, 8 and 17 as they are.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/console/utf16.h"
#include "platform/files/page_memory.h"
#include "platform/files/sys_os.h"
#include "platform/files/write_all.h"
#include "platform/helper_thread.h"
#include "platform/win32/wide_path_win32.h"

namespace platform::sys {
namespace {

HANDLE Native(FileHandle file) { return reinterpret_cast<HANDLE>(file.Value); }

FileHandle Wrapped(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? FileHandle{}
                                        : FileHandle{reinterpret_cast<std::intptr_t>(handle)};
}

int ErrnoFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return ENOTDIR;  // DOS error 3, path not found
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;  // another program has the file open: access denied, DOS error 5
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return EINVAL;
  }
  return EIO;
}

template <typename T>
T FailWith(DWORD error, T result) {
  errno = ErrnoFor(error);
  return result;
}

// The reserved names of devices (CON, PRN, AUX, NUL, COM1-9, LPT1-9), with any extension: they
// open a device, never a file, so for this program they are files that do not exist.
bool NamesADevice(const std::string& path) {
  std::string name = path.substr(FileNameStart(path));
  name = name.substr(0, name.find('.'));
  while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL") return true;
  return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) &&
         name[3] >= '1' && name[3] <= '9';
}

}  // namespace

std::wstring WidePath(const char* path) {
  std::wstring wide = WideFromUtf8(path);
  if (wide.starts_with(L"\\\\?\\")) return wide;
  // Resolved here, as the system would resolve it: a short relative name in a deep current
  // folder is long once whole, and the limit applies to the whole path.
  const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return wide;
  std::wstring full(need, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return wide;
  full.resize(got);
  // The "\\?\" form lifts the 260 limit; 12 short of it, as a folder's own limit is.
  if (full.size() < MAX_PATH - 12 || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

namespace {

// A virus scanner or an indexer that opens a file for a moment makes a call fail with a sharing
// violation: the call is tried again a few times over about a second before it counts.
template <typename Call>
bool RetryingWhileShared(Call call) {
  for (int attempt = 0;; ++attempt) {
    if (call()) return true;
    const DWORD error = GetLastError();
    const bool shared = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    if (!shared || attempt == 20) {
      SetLastError(error);
      return false;
    }
    Sleep(50);
  }
}

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  const std::wstring wide = WidePath(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  RetryingWhileShared([&] {
    handle = CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  return handle;
}

// 100-nanosecond ticks since 1601, in nanoseconds: only compared, never shown.
std::int64_t Nanoseconds(LARGE_INTEGER time) { return time.QuadPart * 100; }
std::int64_t Nanoseconds(FILETIME time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime) *
         100;
}

// Regular file, folder or something else (a device, a pipe, a console).
FileKind KindOf(HANDLE handle, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::Folder;
  return GetFileType(handle) == FILE_TYPE_DISK ? FileKind::Regular : FileKind::Other;
}

// The attributes that a rewrite carries over.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Deletes by handle with POSIX semantics: the name is free when this returns, even while other
// programs have the file open. False where the system or the file system lacks it (before
// Windows 10 1709, FAT), or on any failure: the caller deletes in the old way.
bool DeleteFreeingTheName(const std::wstring& wide) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  RetryingWhileShared([&] {
    handle = CreateFileW(wide.c_str(), DELETE, ShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (handle == INVALID_HANDLE_VALUE) return false;
  FILE_DISPOSITION_INFO_EX disposition{};
  // A read-only file goes as it does on POSIX, where only the folder decides.
  disposition.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS |
                      FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE;
  // FileDispositionInfoEx, which the headers name only for builds that need Windows 10; the
  // program runs on older ones, which refuse it.
  constexpr auto DispositionEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
  const bool deleted =
      SetFileInformationByHandle(handle, DispositionEx, &disposition, sizeof disposition) != 0;
  CloseHandle(handle);
  return deleted;
}

// DeleteFileW, waiting out a sharing violation, a read-only file too.
bool DeleteAnyway(const std::wstring& wide) {
  if (RetryingWhileShared([&] { return DeleteFileW(wide.c_str()); })) return true;
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
    if (DeleteFileW(wide.c_str())) return true;
    const DWORD again = GetLastError();
    SetFileAttributesW(wide.c_str(), attributes);
    SetLastError(again);
    return false;
  }
  SetLastError(error);
  return false;
}

}  // namespace

namespace os {

FileHandle OpenForReading(const char* path) {
  if (NamesADevice(path)) return FailWith(ERROR_FILE_NOT_FOUND, FileHandle{});
  // Shared for deleting too, so that the file held for the run can still be renamed.
  HANDLE handle = Open(path, GENERIC_READ, ShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return FailWith(GetLastError(), FileHandle{});
  return Wrapped(handle);
}

FileHandle CreateNew(const char* path) {
  if (NamesADevice(path)) return FailWith(ERROR_ACCESS_DENIED, FileHandle{});
  // Shared with no one: until it is closed to be placed, no other program opens it, to read
  // or to keep a handle that would reach into the new scenario.
  HANDLE handle = Open(path, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return FailWith(GetLastError(), FileHandle{});
  return Wrapped(handle);
}

FileHandle OpenFolder(const char* path) {
  HANDLE handle = Open(path, GENERIC_READ, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return FailWith(GetLastError(), FileHandle{});
  return Wrapped(handle);
}

std::int64_t Read(FileHandle file, void* buffer, std::size_t size) {
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (ReadFile(Native(file), buffer, want, &got, nullptr)) return got;
  const DWORD error = GetLastError();
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
  return FailWith(error, std::int64_t{-1});
}

std::int64_t ReadAt(FileHandle file, void* buffer, std::size_t size, FileOffset offset) {
  // A read at an offset moves a synchronous file's position: it is put back, as pread leaves it.
  LARGE_INTEGER zero{}, position{};
  if (!SetFilePointerEx(Native(file), zero, &position, FILE_CURRENT))
    return FailWith(GetLastError(), std::int64_t{-1});
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  const BOOL ok = ReadFile(Native(file), buffer, want, &got, &at);
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  SetFilePointerEx(Native(file), position, nullptr, FILE_BEGIN);
  if (ok || error == ERROR_HANDLE_EOF) return ok ? got : 0;
  return FailWith(error, std::int64_t{-1});
}

FileOffset Seek(FileHandle file, FileOffset offset) {
  LARGE_INTEGER to{}, now{};
  to.QuadPart = offset;
  if (!SetFilePointerEx(Native(file), to, &now, FILE_BEGIN))
    return FailWith(GetLastError(), FileOffset{-1});
  return now.QuadPart;
}

std::int64_t Write(FileHandle file, const void* buffer, std::size_t size) {
  DWORD put = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (WriteFile(Native(file), buffer, want, &put, nullptr)) return put;
  return FailWith(GetLastError(), std::int64_t{-1});
}

int Flush(FileHandle file) {
  if (FlushFileBuffers(Native(file))) return 0;
  const DWORD error = GetLastError();
  // A folder takes no flush: the rename that put the file in it was written through.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(Native(file), &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return 0;
  return FailWith(error, -1);
}

int Close(FileHandle file) { return CloseHandle(Native(file)) ? 0 : FailWith(GetLastError(), -1); }

int Status(FileHandle file, FileStatus& status) {
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandle(Native(file), &info)) return FailWith(GetLastError(), -1);
  // The change time is not in the first: without it, a file rewritten and touched back to its
  // old modification time would pass for unchanged.
  const bool haveBasic =
      GetFileInformationByHandleEx(Native(file), FileBasicInfo, &basic, sizeof basic);
  status.Kind = KindOf(Native(file), info.dwFileAttributes);
  status.Identity = FileIdentity{
      info.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
      static_cast<FileOffset>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                              info.nFileSizeLow),
      Nanoseconds(info.ftLastWriteTime), haveBasic ? Nanoseconds(basic.ChangeTime) : 0};
  status.Attributes = FileAttributes{info.dwFileAttributes & KeptAttributes};
  status.Owner = FileOwner{};  // files have no owning user and group here
  return 0;
}

int StatusOf(const char* path, FileStatus& status) {
  if (NamesADevice(path)) return FailWith(ERROR_FILE_NOT_FOUND, -1);
  HANDLE handle = Open(path, FILE_READ_ATTRIBUTES, ShareAll, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return FailWith(GetLastError(), -1);
  const int result = Status(Wrapped(handle), status);
  const int err = errno;
  CloseHandle(handle);
  errno = err;
  return result;
}

int SetAttributes(FileHandle file, FileAttributes attributes) {
  FILE_BASIC_INFO basic{};  // times of 0 are left as they are
  basic.FileAttributes = attributes.Bits & KeptAttributes;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (SetFileInformationByHandle(Native(file), FileBasicInfo, &basic, sizeof basic)) return 0;
  return FailWith(GetLastError(), -1);
}

int SetOwner(FileHandle, FileOwner) { return 0; }

int LockExclusive(FileHandle file) {
  OVERLAPPED whole{};
  if (LockFileEx(Native(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                 MAXDWORD, &whole))
    return 0;
  const DWORD error = GetLastError();
  errno = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : ENOLCK;
  return -1;
}

int RenameNoReplace(const char* from, const char* to) {
  if (NamesADevice(from) || NamesADevice(to)) return FailWith(ERROR_ACCESS_DENIED, -1);
  const std::wstring wideFrom = WidePath(from), wideTo = WidePath(to);
  // Without MOVEFILE_REPLACE_EXISTING it fails on an existing name; written through, the new
  // name is on the disk when it returns.
  if (RetryingWhileShared(
          [&] { return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH); }))
    return 0;
  return FailWith(GetLastError(), -1);
}

int Link(const char* from, const char* to) {
  const std::wstring wideFrom = WidePath(from), wideTo = WidePath(to);
  if (CreateHardLinkW(wideTo.c_str(), wideFrom.c_str(), nullptr)) return 0;
  return FailWith(GetLastError(), -1);
}

int Delete(const char* path) {
  if (NamesADevice(path)) return FailWith(ERROR_FILE_NOT_FOUND, -1);
  const std::wstring wide = WidePath(path);
  // A plain delete leaves the name taken ("delete pending") for as long as another program,
  // a scanner or an indexer, still has the file open, and the scenario is renamed onto that
  // name next. Where the file system has it, a POSIX-semantics delete frees the name at once;
  // elsewhere the file is first renamed away to a name of its own, and deleted under that.
  if (DeleteFreeingTheName(wide)) return 0;
  std::wstring away = wide;
  away.insert(away.find_last_of(L"\\/") + 1,
              WideFromUtf8(".fortix-deleted-" + std::to_string(UniqueSeed())));
  const bool movedAway = MoveFileExW(wide.c_str(), away.c_str(), 0) != 0;
  const std::wstring& gone = movedAway ? away : wide;
  if (DeleteAnyway(gone)) return 0;
  const DWORD error = GetLastError();
  if (movedAway) MoveFileExW(away.c_str(), wide.c_str(), 0);  // as it was
  return FailWith(error, -1);
}

}  // namespace os

int FlushDataAside(FileHandle file) {
  return FlushFileBuffers(Native(file)) ? 0 : FailWith(GetLastError(), -1);
}

void StartWriteOut(FileHandle) {}

FileOwner ProcessOwner() { return FileOwner{}; }

std::size_t FileNameStart(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator != std::string::npos) return separator + 1;
  // "C:name" is name in the current folder of drive C.
  return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

std::string NormalizedName(std::string_view path) {
  std::string name(path);
  const std::size_t start = FileNameStart(name);
  const std::string_view own = std::string_view(name).substr(start);
  // "." and ".." name folders; a name of dots and spaces alone is left for the system to refuse.
  if (own == "." || own == ".." || own.find_first_not_of(". ") == std::string_view::npos)
    return name;
  name.erase(name.find_last_not_of(". ") + 1);
  return name;
}

std::string StoredName(const std::string& path) {
  const std::size_t start = FileNameStart(path);
  // A pattern would find some other file; a device name has no entry.
  if (path.find_first_of("*?", start) != std::string::npos || NamesADevice(path)) return path;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WidePath(path.c_str()).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return path;
  FindClose(search);
  const std::string stored = Utf8FromWide(found.cFileName);
  // Only another spelling of the same name: never the short 8.3 name for a long one.
  if (stored.size() != path.size() - start) return path;
  return path.substr(0, start) + stored;
}

std::size_t PathLimit() { return 32000; }
std::size_t NameLimit() { return 255; }

std::uint64_t UniqueSeed() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return (static_cast<std::uint64_t>(GetCurrentProcessId()) << 44) ^
         static_cast<std::uint64_t>(now.QuadPart) ^ (GetTickCount64() << 20);
}

std::string ErrorText(int errnoValue) {
  switch (errnoValue) {
    case EBUSY: return "The file is in use by another program";
    case ENOTDIR: return "The path was not found";
    case ENOENT: return "The file was not found";
  }
  return std::strerror(errnoValue);
}

}  // namespace platform::sys

// --- The other system services of the platform. ---

namespace platform {

FileHandle StandardOutput() { return sys::Wrapped(GetStdHandle(STD_OUTPUT_HANDLE)); }
FileHandle StandardError() { return sys::Wrapped(GetStdHandle(STD_ERROR_HANDLE)); }

int WriteAllTo(FileHandle stream, std::string_view text) {
  HANDLE handle = sys::Native(stream);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    // A console shows UTF-16; UTF-8 written to it would show in its code page.
    const std::wstring wide = WideFromUtf8(text);
    const wchar_t* p = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
      DWORD put = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 20));
      if (!WriteConsoleW(handle, p, want, &put, nullptr) || put == 0)
        return sys::ErrnoFor(GetLastError());
      p += put;
      left -= put;
    }
    return 0;
  }
  return WriteAll([handle](const char* p, std::size_t n) -> std::int64_t {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (WriteFile(handle, p, want, &put, nullptr)) return put;
    errno = sys::ErrnoFor(GetLastError());
    return -1;
  }, text.data(), text.size());
}

int WriteTextTo(FileHandle stream, std::string_view text) {
  DWORD mode = 0;
  if (GetConsoleMode(sys::Native(stream), &mode)) return WriteAllTo(stream, text);
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return WriteAllTo(stream, lines);
}

void WriteAllFromSignal(FileHandle stream, const char* text, std::size_t size) {
  // Called from the console's control handler, a thread of its own: an ordinary write.
  const int saved = errno;
  WriteAllTo(stream, std::string_view(text, size));
  errno = saved;
}

bool StartHelperThread(std::thread& thread, std::function<void()> work) {
  // Windows sends no signals to threads: a plain thread.
  try {
    thread = std::thread(std::move(work));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

std::size_t PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

bool BringPagesIn(void*, std::size_t) { return false; }

}  // namespace platform
