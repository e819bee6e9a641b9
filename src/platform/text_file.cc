#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>

#include "platform/early_flush.h"
#include "platform/fatal_signals.h"
#include "platform/run_end.h"
#include "platform/sys.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

constexpr char kCtrlZ = 26;

// --- Temporaries not yet renamed into place, kept where a signal handler can reach them. ---

struct TempSlot {
  volatile std::sig_atomic_t Used;
  char Path[PATH_MAX];
};
TempSlot temps[16];

bool RegisterTemp(const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  for (TempSlot& slot : temps) {
    if (slot.Used) continue;
    std::memcpy(slot.Path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the name is complete before it counts
    slot.Used = 1;
    return true;
  }
  return false;
}

void UnregisterTemp(const std::string& path) {
  for (TempSlot& slot : temps) {
    if (slot.Used && path == slot.Path) {
      slot.Used = 0;
      return;
    }
  }
}

// --- Names. ---

// The folder that holds `name`, in a form open(2) takes.
std::string FolderOf(const std::string& name) {
  std::size_t start = FileNameStart(name);
  return start == 0 ? std::string(".") : name.substr(0, start);
}

std::uint64_t NextRandom() {
  static std::uint64_t state = 0;
  if (state == 0) {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    state = (static_cast<std::uint64_t>(ts.tv_sec) << 30) ^ static_cast<std::uint64_t>(ts.tv_nsec) ^
            (static_cast<std::uint64_t>(::getpid()) << 44) ^
            reinterpret_cast<std::uintptr_t>(&state);
  }
  // splitmix64
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// A hidden name beside `name` in the same folder, so the final rename stays on one file system.
std::string TempNameFor(const std::string& name) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr std::size_t kMaxBase = NAME_MAX - 15;  // room for "." and ".fortix-XXXXXX"
  std::size_t baseStart = FileNameStart(name);
  std::string temp = name.substr(0, baseStart);
  temp += '.';
  temp.append(name, baseStart, kMaxBase);
  temp += ".fortix-";
  std::uint64_t r = NextRandom();
  for (int i = 0; i < 6; ++i, r /= 62) temp += kDigits[r % 62];
  return temp;
}

// --- Reading. ---

FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{st.st_dev,         st.st_ino,          st.st_size,
                      st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
                      st.st_ctim.tv_nsec};
}

#if defined(__SSE2__)
// Index of the first CR or LF in p[0, n), or n.
std::size_t FindLineEnd(const char* p, std::size_t n) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  auto ends = [&](std::size_t i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    return _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
  };
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m128i a = ends(i), b = ends(i + 16), c = ends(i + 32), d = ends(i + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
  }
  for (; i + 16 <= n; i += 16) {
    int mask = _mm_movemask_epi8(ends(i));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
  for (; i < n; ++i)
    if (p[i] == '\r' || p[i] == '\n') return i;
  return n;
}
#else
std::size_t FindLineEnd(const char* p, std::size_t n) {
  const void* lf = std::memchr(p, '\n', n);
  std::size_t end = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
  const void* cr = std::memchr(p, '\r', end);
  return cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : end;
}
#endif

// 0 while the held file is as the first Reset found it and still under its name; otherwise
// ESTALE, or the errno of a failed look-up.
int HeldFileChanged(const TextFile& f) {
  if (f.HeldFd < 0 || !f.ReadOnce) return 0;
  struct stat held, named;
  if (sys::Fstat(f.HeldFd, &held) < 0) return errno;
  if (!(IdentityOf(held) == f.FirstRead)) return ESTALE;
  if (sys::Stat(f.Name.c_str(), &named) < 0)
    return errno == ENOENT || errno == ENOTDIR ? ESTALE : errno;
  return named.st_dev == held.st_dev && named.st_ino == held.st_ino ? 0 : ESTALE;
}

// Opens `name` for reading, with its status in `st`: only a regular file, as DOS could not
// open a directory, FIFO or device either. The descriptor, or -1 with errno set.
int OpenRegularFile(const std::string& name, struct stat& st) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; for a regular file, the only
  // kind kept, it changes nothing.
  const int fd =
      sys::Open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0, sys::Call::OpenRead);
  if (fd < 0) return -1;
  int err = 0;
  if (sys::Fstat(fd, &st) < 0)
    err = errno;
  else if (!S_ISREG(st.st_mode))
    err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
  if (err == 0) return fd;
  sys::Close(fd);
  errno = err;
  return -1;
}

void ForgetInput(TextFile& f) {
  f.Fd = -1;
  f.State = TextFile::Mode::Closed;
  f.Pos = f.End = 0;
  f.WindowStart = 0;
  f.SourceDone = false;
  f.PendingCR = false;
}

// Closes the input, unless it reads a held file, whose descriptor stays for the next Reset.
int DropInput(TextFile& f) {
  const int fd = f.Fd;
  ForgetInput(f);
  if (fd < 0 || fd == f.HeldFd) return 0;
  return sys::Close(fd) < 0 ? errno : 0;
}

[[noreturn]] void FailInput(TextFile& f, int err) {
  DropInput(f);
  RunTimeError(err, FileOp::Read, f.Name);
}

constexpr bool IsEndByte(char c) { return c == kCtrlZ || c == '\r' || c == '\n'; }

// True when the file holds nothing but line ends and Ctrl-Z from `offset` to its end.
bool OnlyEndBytesFrom(TextFile& f, off_t offset) {
  char chunk[4096];
  for (;;) {
    ssize_t n = sys::ReadAt(f.Fd, chunk, sizeof chunk, offset);
    if (n < 0) FailInput(f, errno);
    if (n == 0) return true;
    if (!std::all_of(chunk, chunk + n, IsEndByte)) return false;
    offset += n;
  }
}

// Where the text of the window ends: at the end-of-file mark, the first Ctrl-Z that only line
// ends and Ctrl-Z follow up to the end of the file; any other Ctrl-Z is part of its line.
std::size_t TextEndInWindow(TextFile& f, bool& markFound) {
  const char* p = f.Buffer.data();
  markFound = false;
  for (std::size_t from = 0; from < f.End;) {
    const void* z = std::memchr(p + from, kCtrlZ, f.End - from);
    if (z == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(z) - p);
    std::size_t next = at + 1;
    while (next < f.End && IsEndByte(p[next])) ++next;
    if (next < f.End) {
      from = next;  // text follows it: an ordinary character
      continue;
    }
    // Only line ends up to the end of the window. The file may go on past it.
    const off_t after = f.WindowStart + static_cast<off_t>(f.End);
    markFound = after >= f.Identity.Size || OnlyEndBytesFrom(f, after);
    return markFound ? at : f.End;
  }
  return f.End;
}

void RequireInput(TextFile& f) {
  if (f.State != TextFile::Mode::Input) RunTimeError(EBADF, FileOp::Read, f.Name);
}

// Makes sure an unread character is in the window; false at the end of the text.
bool Fill(TextFile& f) {
  if (f.Pos < f.End) return true;
  if (f.SourceDone) return false;
  // Only the last window can have been cut at the end-of-file mark; nothing is read after it.
  f.WindowStart += static_cast<off_t>(f.End);
  f.End = 0;
  ssize_t n = sys::Read(f.Fd, f.Buffer.data(), TextInputBufferSize);
  if (n < 0) FailInput(f, errno);
  f.Pos = 0;
  f.End = static_cast<std::size_t>(n);
  if (n == 0) {
    f.SourceDone = true;
    return false;
  }
  // Nothing at or after the end-of-file mark exists as far as the reader is concerned.
  bool markFound = false;
  f.End = TextEndInWindow(f, markFound);
  if (markFound) f.SourceDone = true;
  return f.Pos < f.End;
}

void SkipPendingLF(TextFile& f) {
  if (!f.PendingCR) return;
  f.PendingCR = false;
  if (Fill(f) && f.Buffer[f.Pos] == '\n') ++f.Pos;
}

// Moves past the line end at p[k] (p is the unread text of the window); a CR LF is one end.
void TakeLineEnd(TextFile& f, const char* p, std::size_t k) {
  f.Pos += k + 1;
  if (p[k] == '\r') {
    if (f.Pos == f.End)
      f.PendingCR = true;  // its LF, if any, comes with the next read
    else if (f.Buffer[f.Pos] == '\n')
      ++f.Pos;
  }
}

// --- Scanning whole lines of the window. ---

// Length of the complete lines at the start of p[0, n): up to and including the last line end.
// 0 when no line ends there. `endsInCR` tells that the last end is a CR in the window's last byte,
// whose LF, if any, comes with the next window.
std::size_t CompleteLines(const char* p, std::size_t n, bool& endsInCR) {
  const void* cr = ::memrchr(p, '\r', n);
  const void* lf = ::memrchr(p, '\n', n);
  const char* last = std::max(static_cast<const char*>(cr), static_cast<const char*>(lf));
  if (last == nullptr) return 0;
  std::size_t length = static_cast<std::size_t>(last - p) + 1;
  endsInCR = *last == '\r' && length == n;
  return length;
}

// Offset of the first line of p[0, n) that begins with `first`, or n. p[0] starts a line.
std::size_t FindLineBeginningWith(const char* p, std::size_t n, char first) {
  for (std::size_t from = 0; from < n;) {
    const void* hit = std::memchr(p + from, first, n - from);
    if (hit == nullptr) break;
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
    if (at == 0 || p[at - 1] == '\r' || p[at - 1] == '\n') return at;
    from = at + 1;
  }
  return n;
}

// Offset of the first occurrence of `text` (at least one byte) in p[0, n), or n.
std::size_t FindText(const char* p, std::size_t n, std::string_view text) {
  const std::size_t m = text.size();
  if (m > n) return n;
  const char head = text.front();
  const char tail = text.back();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Candidates have the first and the last byte of the text in place; few survive.
  const __m128i h = _mm_set1_epi8(head);
  const __m128i t = _mm_set1_epi8(tail);
  auto candidates = [&](std::size_t at) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + m - 1));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, h), _mm_cmpeq_epi8(b, t))));
  };
  auto match = [&](std::size_t at, unsigned mask) {
    for (; mask != 0; mask &= mask - 1) {
      std::size_t k = at + static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(p + k, text.data(), m) == 0) return k;
    }
    return n;
  };
  // Most blocks hold no candidate at all, so 64 bytes are ruled out with one test.
  for (; i + m - 1 + 64 <= n; i += 64) {
    const unsigned c0 = candidates(i), c1 = candidates(i + 16), c2 = candidates(i + 32),
                   c3 = candidates(i + 48);
    if ((c0 | c1 | c2 | c3) == 0) continue;
    for (std::size_t at : {match(i, c0), match(i + 16, c1), match(i + 32, c2), match(i + 48, c3)})
      if (at < n) return at;
  }
  for (; i + m - 1 + 16 <= n; i += 16)
    if (std::size_t at = match(i, candidates(i)); at < n) return at;
#endif
  for (; i + m <= n; ++i)
    if (p[i] == head && p[i + m - 1] == tail && std::memcmp(p + i, text.data(), m) == 0) return i;
  return n;
}

// Where PlainLines stands between two calls of its parts.
struct PlainScan {
  std::size_t Good = 0;       // end of the last accepted line
  std::uint64_t CrCarry = 0;  // the byte before the next one is a CR
  std::uint64_t LfCarry = 1;  // the next byte starts a line
};

#if defined(__SSE2__)
// The 64-byte blocks of PlainLines. Bit k of a mask stands for byte k of a block. In plain lines
// every LF follows a CR and every CR precedes an LF, so the LF mask is the CR mask moved up by
// one; lines start after the LFs. False when a block holds something that is not plain.
template <bool HasFirsts>
bool PlainBlocks(const char* p, std::size_t n, char first1, char first2, std::size_t& i,
                 PlainScan& scan) {
  const __m128i crSet = _mm_set1_epi8('\r');
  const __m128i lfSet = _mm_set1_epi8('\n');
  const __m128i firstSet1 = _mm_set1_epi8(first1);
  const __m128i firstSet2 = _mm_set1_epi8(first2);
  auto bits = [](__m128i v, int shift) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << shift;
  };
  for (; i + 64 <= n; i += 64) {
    std::uint64_t cr = 0, lf = 0, first = 0;
    for (int part = 0; part < 4; ++part) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * part));
      cr |= bits(_mm_cmpeq_epi8(v, crSet), 16 * part);
      lf |= bits(_mm_cmpeq_epi8(v, lfSet), 16 * part);
      if constexpr (HasFirsts)
        first |= bits(_mm_or_si128(_mm_cmpeq_epi8(v, firstSet1), _mm_cmpeq_epi8(v, firstSet2)),
                      16 * part);
    }
    const std::uint64_t starts = (lf << 1) | scan.LfCarry;
    const std::uint64_t bad = (lf ^ ((cr << 1) | scan.CrCarry)) | (first & starts);
    if (bad != 0) {
      // Only the lines that end before the first offending byte are plain.
      std::uint64_t before = lf & ((bad & (0 - bad)) - 1);
      if (before != 0) scan.Good = i + 64 - static_cast<std::size_t>(__builtin_clzll(before));
      return false;
    }
    if (lf != 0) scan.Good = i + 64 - static_cast<std::size_t>(__builtin_clzll(lf));
    scan.CrCarry = cr >> 63;
    scan.LfCarry = lf >> 63;
  }
  return true;
}
#endif

// Length of the lines at the start of p[0, n) that each end in CR LF, hold no other CR or LF
// and do not begin with one of `firsts` (at most two bytes): the lines that WriteLine gives back
// byte for byte and that the caller lets through. p[0] starts a line.
std::size_t PlainLines(const char* p, std::size_t n, std::string_view firsts) {
  PlainScan scan;
  std::size_t i = 0;
#if defined(__SSE2__)
  {
    const char first1 = firsts.empty() ? '\0' : firsts.front();
    const char first2 = firsts.empty() ? '\0' : firsts.back();
    bool plain = firsts.empty() ? PlainBlocks<false>(p, n, first1, first2, i, scan)
                                : PlainBlocks<true>(p, n, first1, first2, i, scan);
    if (!plain) return scan.Good;
  }
#endif
  for (; i < n; ++i) {
    const char c = p[i];
    if (scan.CrCarry != 0) {
      if (c != '\n') break;
      scan.Good = i + 1;
      scan.CrCarry = 0;
      scan.LfCarry = 1;
      continue;
    }
    if (c == '\r') {
      scan.CrCarry = 1;
    } else if (c == '\n' || (scan.LfCarry != 0 && firsts.find(c) != std::string_view::npos)) {
      break;
    }
    scan.LfCarry = 0;
  }
  return scan.Good;
}

// --- Writing. ---

EarlyFlush earlyFlush;

// Every few megabytes the pages written so far go to the disk, so that it works while the rest
// is still being written. Files smaller than that are flushed at the close only.
void StartWriteBack(int fd, std::size_t written) {
  static constexpr std::size_t Every = std::size_t{2} << 20;
  static int lastFd = -1;
  static std::size_t pending = 0;
  if (fd != lastFd) {
    lastFd = fd;
    pending = 0;
  }
  pending += written;
  if (pending < Every) return;
  pending = 0;
  int saved = errno;
  // Without the helper, at least the write-out starts; a failure shows again at the flush.
  if (!earlyFlush.Kick(fd)) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  errno = saved;
}

int WriteAll(int fd, const char* p, std::size_t n) {
  const std::size_t total = n;
  while (n > 0) {
    ssize_t written = sys::Write(fd, p, n);
    if (written < 0) return errno;
    if (written == 0) return EIO;
    p += written;
    n -= static_cast<std::size_t>(written);
  }
  StartWriteBack(fd, total);
  return 0;
}

// Gives up an output file that is not complete: its temporary goes, the name stays untouched.
void Discard(TextFile& f) {
  earlyFlush.Finish(f.Fd);
  if (f.Fd >= 0) sys::Close(f.Fd);
  f.Fd = -1;
  // A temporary that could not be removed stays registered for AbandonTemporaries.
  if (sys::Unlink(f.TempName.c_str()) == 0 || errno == ENOENT) UnregisterTemp(f.TempName);
  f.TempName.clear();
  f.State = TextFile::Mode::Closed;
  f.Pos = f.End = 0;
}

[[noreturn]] void FailOutput(TextFile& f, int err, FileOp op) {
  Discard(f);
  RunTimeError(err, op, f.Name);
}

void RequireOutput(TextFile& f) {
  if (f.State != TextFile::Mode::Output) RunTimeError(EBADF, FileOp::Write, f.Name);
}

// Bytes that already hold their line ends. A long run goes to the file straight from where it
// stands, after what is buffered.
void WriteBytes(TextFile& f, const char* p, std::size_t n) {
  if (f.Pos + n > TextOutputBufferSize || n >= TextOutputBufferSize / 8) {
    if (int err = WriteAll(f.Fd, f.Buffer.data(), f.Pos); err != 0) FailOutput(f, err, FileOp::Write);
    f.Pos = 0;
  }
  if (n >= TextOutputBufferSize / 8) {
    if (int err = WriteAll(f.Fd, p, n); err != 0) FailOutput(f, err, FileOp::Write);
    return;
  }
  std::memcpy(f.Buffer.data() + f.Pos, p, n);
  f.Pos += n;
}

// Flushes the data and the new name to disk. Returns 0 or the errno, with `op` naming the step.
int CommitOutput(TextFile& f, FileOp& op) {
  op = FileOp::Write;
  int err = WriteAll(f.Fd, f.Buffer.data(), f.Pos);
  f.Pos = 0;
  // The last pages go to the disk while the helper's flush of the earlier ones is still under
  // way; the helper is done with the descriptor before it is closed.
  if (err == 0 && sys::Fsync(f.Fd) < 0) {
    op = FileOp::Flush;
    err = errno;
  }
  const int earlyErr = earlyFlush.Finish(f.Fd);
  if (err == 0 && earlyErr != 0) {
    op = FileOp::Flush;
    err = earlyErr;
  }
  if (err == 0) {
    int fd = f.Fd;
    f.Fd = -1;
    if (sys::Close(fd) < 0) {
      op = FileOp::Close;
      err = errno;
    }
  }
  // Placed only when it is made from the file the passes read.
  if (const int changed = err == 0 && f.Source != nullptr ? HeldFileChanged(*f.Source) : 0;
      changed != 0) {
    Discard(f);
    if (changed == ESTALE) SourceChanged(f.Source->Name, "while the new scenario was written");
    RunTimeError(changed, FileOp::Read, f.Source->Name);
  }
  if (err == 0) {
    // The name, the list of temporaries and where the report says the scenario is change
    // together.
    HoldSignals held;
    if (sys::RenameNoReplace(f.TempName.c_str(), f.Name.c_str()) < 0) {
      op = FileOp::Rename;
      err = errno;
    } else {
      UnregisterTemp(f.TempName);
      f.Placed = true;
      if (f.PlaceWhenPlaced != ScenarioPlace::Unknown) SetScenarioPlace(f.PlaceWhenPlaced);
    }
  }
  if (err != 0) {
    Discard(f);
    return err;
  }
  f.TempName.clear();
  f.State = TextFile::Mode::Closed;

  // The file is in place; make its name survive a crash too.
  op = FileOp::Flush;
  int dir = sys::Open(FolderOf(f.Name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0,
                      sys::Call::OpenDir);
  if (dir < 0) {
    // A folder we may write but not read cannot be synced; nothing written is lost by that.
    return errno == EACCES || errno == EPERM ? 0 : errno;
  }
  if (sys::Fsync(dir) < 0 && errno != EINVAL && errno != ENOTSUP) err = errno;
  sys::Close(dir);  // a read-only descriptor: nothing to lose
  return err;
}

int CloseFile(TextFile& f, FileOp& op) {
  op = FileOp::Close;
  switch (f.State) {
    case TextFile::Mode::Closed: return 0;
    case TextFile::Mode::Input: return DropInput(f);
    case TextFile::Mode::Output: return CommitOutput(f, op);
  }
  return 0;
}

void RequireClosed(TextFile& f, FileOp op) {
  if (f.State != TextFile::Mode::Closed) RunTimeError(EBUSY, op, f.Name);
}

}  // namespace

void RawBuffer::Allocate(std::size_t n, bool soonFull) {
  bytes_.reset(new char[n]);
  size_ = n;
#ifdef MADV_POPULATE_WRITE
  if (soonFull) {
    // Only whole pages inside the buffer; a failure leaves them to be faulted in as usual.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(bytes_.get());
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t last = (start + n) / page * page;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  }
#else
  (void)soonFull;
#endif
}

void Assign(TextFile& f, std::string_view name) {
  RequireClosed(f, FileOp::OpenRead);
  f.Name.assign(name);
}

int TryReset(TextFile& f) {
  FileOp op;
  if (int err = CloseFile(f, op); err != 0) return err;
  int fd = f.HeldFd;
  struct stat st;
  if (fd >= 0) {
    if (sys::Seek(fd, 0) != 0 || sys::Fstat(fd, &st) < 0) return errno;
  } else if ((fd = OpenRegularFile(f.Name, st)) < 0) {
    return errno;
  }
  if (f.Buffer.size() < TextInputBufferSize) f.Buffer.Allocate(TextInputBufferSize, true);
  f.Fd = fd;
  f.State = TextFile::Mode::Input;
  f.Pos = f.End = 0;
  f.WindowStart = 0;
  f.Identity = IdentityOf(st);
  if (fd == f.HeldFd && !f.ReadOnce) {
    f.ReadOnce = true;
    f.FirstRead = f.Identity;
  }
  f.SourceDone = false;
  f.PendingCR = false;
  return 0;
}

int Hold(TextFile& f) {
  RequireClosed(f, FileOp::OpenRead);
  Release(f);
  struct stat st;
  const int fd = OpenRegularFile(f.Name, st);
  if (fd < 0) return errno;
  // Any other failure means the file system keeps no locks: held all the same, as before there
  // were locks.
  if (sys::LockExclusive(fd) < 0 && errno == EWOULDBLOCK) {
    sys::Close(fd);  // read-only and unread: nothing to lose
    return EWOULDBLOCK;
  }
  f.HeldFd = fd;
  f.ReadOnce = false;
  return 0;
}

void Release(TextFile& f) {
  if (f.HeldFd < 0) return;
  if (f.Fd == f.HeldFd) ForgetInput(f);
  sys::Close(f.HeldFd);  // read-only: nothing to lose, and the lock goes with it
  f.HeldFd = -1;
  f.ReadOnce = false;
}

void RequireUnchanged(const TextFile& f, std::string_view when) {
  const int err = HeldFileChanged(f);
  if (err == ESTALE) SourceChanged(f.Name, when);
  if (err != 0) RunTimeError(err, FileOp::Read, f.Name);
}

void Reset(TextFile& f) {
  if (int err = TryReset(f); err != 0) RunTimeError(err, FileOp::OpenRead, f.Name);
}

bool ResetAt(TextFile& f, off_t offset, const FileIdentity& seen) {
  Reset(f);
  if (!(f.Identity == seen)) return false;
  if (offset == 0) return true;
  if (sys::Seek(f.Fd, offset) != offset) FailInput(f, errno);
  f.WindowStart = offset;
  return true;
}

off_t LineOffset(TextFile& f) {
  RequireInput(f);
  SkipPendingLF(f);
  return f.WindowStart + static_cast<off_t>(f.Pos);
}

void Rewrite(TextFile& f, const TextFile* source, ScenarioPlace placed) {
  Close(f);
  struct stat kept {};
  const bool keep = source != nullptr && source->State == TextFile::Mode::Input;
  if (keep && sys::Fstat(source->Fd, &kept) < 0) RunTimeError(errno, FileOp::OpenWrite, f.Name);

  std::string temp;
  int fd = -1;
  bool registered = false;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = TempNameFor(f.Name);
    // Created and registered together, so that a signal handler never misses it.
    HoldSignals held;
    // 0666 lets the umask decide, as for any new file, unless the mode is kept below.
    fd = sys::Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666,
                   sys::Call::OpenWrite);
    if (fd < 0 && (errno != EEXIST || attempt == 99))
      RunTimeError(errno, FileOp::OpenWrite, f.Name);
    if (fd >= 0) registered = RegisterTemp(temp);
  }
  f.Fd = fd;
  f.TempName = temp;
  f.Source = source != nullptr && source->HeldFd >= 0 ? source : nullptr;
  f.PlaceWhenPlaced = placed;
  f.Placed = false;
  f.State = TextFile::Mode::Output;
  f.Pos = f.End = 0;
  if (!registered)
    FailOutput(f, temp.size() >= PATH_MAX ? ENAMETOOLONG : EMFILE, FileOp::OpenWrite);
  if (keep) {
    // Root rewriting another user's scenario gives the new file back to that user, as sed -i
    // does; where that is not allowed the file is the writer's, which is no error. The owner
    // comes first: changing it may clear mode bits.
    if (kept.st_uid != ::geteuid() || kept.st_gid != ::getegid())
      sys::Fchown(fd, kept.st_uid, kept.st_gid);
    if (sys::Fchmod(fd, kept.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) < 0)
      FailOutput(f, errno, FileOp::OpenWrite);
  }
  if (f.Buffer.size() < TextOutputBufferSize) f.Buffer.Allocate(TextOutputBufferSize);
}

int CheckRewritable(std::string_view name) {
  return TempNameFor(std::string(name)).size() >= PATH_MAX ? ENAMETOOLONG : 0;
}

void ReadLine(TextFile& f, std::string& line) {
  RequireInput(f);
  SkipPendingLF(f);
  line.clear();
  while (Fill(f)) {
    const char* p = f.Buffer.data() + f.Pos;
    std::size_t n = f.End - f.Pos;
    std::size_t k = FindLineEnd(p, n);
    try {
      line.append(p, k);
    } catch (const std::bad_alloc&) {
      RunTimeError(ENOMEM, FileOp::Read, f.Name);  // lines are never cut, however long
    }
    if (k == n) {
      f.Pos = f.End;
      continue;
    }
    TakeLineEnd(f, p, k);
    return;
  }
}

std::string_view ReadLineView(TextFile& f, std::string& spill) {
  RequireInput(f);
  SkipPendingLF(f);
  if (Fill(f)) {
    const char* p = f.Buffer.data() + f.Pos;
    const std::size_t n = f.End - f.Pos;
    const std::size_t k = FindLineEnd(p, n);
    if (k < n) {
      TakeLineEnd(f, p, k);
      return {p, k};
    }
  }
  // The line runs past the window, or the text ends without a line end.
  ReadLine(f, spill);
  return spill;
}

bool Eof(TextFile& f) {
  RequireInput(f);
  SkipPendingLF(f);
  return !Fill(f);
}

void WriteLine(TextFile& f, std::string_view line) {
  if (f.State != TextFile::Mode::Output) RunTimeError(EBADF, FileOp::Write, f.Name);
  std::size_t need = line.size() + 2;
  if (f.Pos + need > TextOutputBufferSize) {
    if (int err = WriteAll(f.Fd, f.Buffer.data(), f.Pos); err != 0)
      FailOutput(f, err, FileOp::Write);
    f.Pos = 0;
  }
  char* out = f.Buffer.data() + f.Pos;
  if (need > TextOutputBufferSize) {
    if (int err = WriteAll(f.Fd, line.data(), line.size()); err != 0)
      FailOutput(f, err, FileOp::Write);
  } else {
    std::memcpy(out, line.data(), line.size());
    out += line.size();
    f.Pos += line.size();
  }
  out[0] = '\r';
  out[1] = '\n';
  f.Pos += 2;
}

void SkipLinesNotBeginningWith(TextFile& f, char first) {
  RequireInput(f);
  for (;;) {
    SkipPendingLF(f);
    if (!Fill(f)) return;
    const char* p = f.Buffer.data() + f.Pos;
    const std::size_t n = f.End - f.Pos;
    // Every line that has bytes in the window starts in it, the one that runs on included.
    std::size_t at = FindLineBeginningWith(p, n, first);
    if (at < n) {
      f.Pos += at;
      return;
    }
    bool endsInCR = false;
    std::size_t length = CompleteLines(p, n, endsInCR);
    if (length == 0) return;  // one line runs past the window: ReadLine takes it whole
    f.Pos += length;
    f.PendingCR = endsInCR;
  }
}

void SkipLinesWithoutEither(TextFile& f, std::string_view text, char first) {
  RequireInput(f);
  for (;;) {
    SkipPendingLF(f);
    if (!Fill(f)) return;
    const char* p = f.Buffer.data() + f.Pos;
    bool endsInCR = false;
    std::size_t length = CompleteLines(p, f.End - f.Pos, endsInCR);
    if (length == 0) return;
    std::size_t at = FindLineBeginningWith(p, length, first);
    std::size_t hit = text.empty() ? 0 : FindText(p, at, text);
    if (hit < at) {
      while (hit > 0 && p[hit - 1] != '\r' && p[hit - 1] != '\n') --hit;
      at = hit;
    }
    if (at < length) {
      f.Pos += at;
      return;
    }
    f.Pos += length;
    f.PendingCR = endsInCR;
  }
}

void CopyLinesNotBeginningWith(TextFile& in, TextFile& out, std::string_view firsts) {
  RequireInput(in);
  RequireOutput(out);
  for (;;) {
    SkipPendingLF(in);
    if (!Fill(in)) return;
    const char* p = in.Buffer.data() + in.Pos;
    std::size_t length = PlainLines(p, in.End - in.Pos, firsts);
    if (length == 0) return;
    WriteBytes(out, p, length);
    in.Pos += length;
  }
}

int TryClose(TextFile& f) {
  FileOp op;
  return CloseFile(f, op);
}

void Close(TextFile& f) {
  FileOp op;
  if (int err = CloseFile(f, op); err != 0) RunTimeError(err, op, f.Name);
}

void Rename(TextFile& f, std::string_view newName) {
  RequireClosed(f, FileOp::Rename);
  std::string to(newName);
  if (sys::RenameNoReplace(f.Name.c_str(), to.c_str()) < 0)
    RunTimeError(errno, FileOp::Rename, f.Name);
  f.Name = std::move(to);
}

void MoveScenario(TextFile& f, std::string_view newName, ScenarioPlace placeAfter) {
  HoldSignals held;
  Rename(f, newName);
  SetScenarioPlace(placeAfter);
}

void Erase(TextFile& f) {
  RequireClosed(f, FileOp::Delete);
  if (f.HeldFd >= 0) {
    // The file held (and locked) is the one to go; a name that no longer names it is in use
    // by someone else.
    struct stat held, named;
    if (sys::Fstat(f.HeldFd, &held) < 0 || sys::Stat(f.Name.c_str(), &named) < 0)
      RunTimeError(errno, FileOp::Delete, f.Name);
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino)
      RunTimeError(EBUSY, FileOp::Delete, f.Name);
  }
  if (sys::Unlink(f.Name.c_str()) < 0) RunTimeError(errno, FileOp::Delete, f.Name);
}

void AbandonTemporaries() {
  for (TempSlot& slot : temps) {
    if (!slot.Used) continue;
    sys::Unlink(slot.Path);
    slot.Used = 0;
  }
}

void AbandonTemporariesFromSignal() {
  for (TempSlot& slot : temps) {
    if (!slot.Used) continue;
    ::unlink(slot.Path);
    slot.Used = 0;
  }
}

std::size_t FileNameStart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

bool SameFile(std::string_view a, std::string_view b) {
  // Only a name that is not there is surely no other name of the file; a lookup that fails in
  // any other way could hide the same file, and "different" could then cost the user the file.
  auto look = [](std::string_view name, struct stat& st) {
    if (sys::Stat(std::string(name).c_str(), &st) == 0) return true;
    if (errno != ENOENT && errno != ENOTDIR) RunTimeError(errno, FileOp::OpenRead, name);
    return false;
  };
  struct stat sa, sb;
  return look(a, sa) && look(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace platform
