#include "platform/files/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/files/early_flush.h"
#include "platform/files/page_memory.h"
#include "platform/files/sys.h"
#include "platform/files/temp_files.h"
#include "platform/files/text_scan.h"
#include "platform/files/write_all.h"
#include "platform/hold_signals.h"
#include "platform/run_end.h"

namespace platform {
namespace {

// --- Opening. ---

// Opens `name` for reading, with its status: only a regular file, as DOS could not open a
// directory, FIFO or device either. A file that is not open, with errno set, otherwise.
FileHandle OpenRegularFile(const std::string& name, FileStatus& status) {
  const FileHandle file = sys::OpenForReading(name.c_str());
  if (!file.Open()) return file;
  int err = 0;
  if (sys::Status(file, status) < 0)
    err = errno;
  else if (status.Kind != FileKind::Regular)
    err = status.Kind == FileKind::Folder ? EISDIR : ENODEV;
  if (err == 0) return file;
  sys::Close(file);
  errno = err;
  return FileHandle{};
}

// Whether the held file is still as the first OpenForReading found it and still under its name:
// 0 and `changed` set or not, or the errno of a look-up that failed.
int CheckHeldFile(const TextFile& f, bool& changed) {
  changed = false;
  if (!f.Held.Open() || !f.ReadOnce) return 0;
  FileStatus held, named;
  if (sys::Status(f.Held, held) < 0) return errno;
  if (!(held.Identity == f.FirstRead)) {
    changed = true;
    return 0;
  }
  if (sys::StatusOf(f.Name.c_str(), named) < 0) {
    if (errno != ENOENT && errno != ENOTDIR) return errno;
    changed = true;
    return 0;
  }
  changed = !named.Identity.SameFileAs(held.Identity);
  return 0;
}

// --- Reading. ---

void ForgetInput(TextFile& f) {
  f.File = FileHandle{};
  f.State = TextFile::Mode::Closed;
  f.Pos = f.End = 0;
  f.WindowStart = 0;
  f.SourceDone = false;
  f.PendingCR = false;
}

// Closes the input, unless it reads a held file, which stays open for the next OpenForReading.
int DropInput(TextFile& f) {
  const FileHandle file = f.File;
  ForgetInput(f);
  if (!file.Open() || file == f.Held) return 0;
  return sys::Close(file) < 0 ? errno : 0;
}

[[noreturn]] void FailInput(TextFile& f, int err) {
  DropInput(f);
  RunTimeError(err, FileOp::Read, f.Name);
}

void RequireInput(TextFile& f) {
  if (f.State != TextFile::Mode::Input) RunTimeError(EBADF, FileOp::Read, f.Name);
}

// True when the file holds nothing but line ends and Ctrl-Z from `offset` to its end.
bool OnlyLineEndsFrom(TextFile& f, FileOffset offset) {
  char chunk[4096];
  for (;;) {
    const std::int64_t n = sys::ReadAt(f.File, chunk, sizeof chunk, offset);
    if (n < 0) FailInput(f, errno);
    if (n == 0) return true;
    if (!std::all_of(chunk, chunk + n, scan::IsLineEndOrCtrlZ)) return false;
    offset += n;
  }
}

// Makes sure an unread character is in the window; false at the end of the text.
bool Fill(TextFile& f) {
  if (f.Pos < f.End) return true;
  if (f.SourceDone) return false;
  // Only the last window can have been cut at the end-of-file mark; nothing is read after it.
  f.WindowStart += static_cast<FileOffset>(f.End);
  f.End = 0;
  const std::int64_t n = sys::Read(f.File, f.Buffer.data(), TextInputBufferSize);
  if (n < 0) FailInput(f, errno);
  f.Pos = 0;
  f.End = static_cast<std::size_t>(n);
  if (n == 0) {
    f.SourceDone = true;
    return false;
  }
  // Nothing at or after the end-of-file mark exists as far as the reader is concerned. A
  // Ctrl-Z with only line ends after it up to the window's end is the mark unless the file
  // goes on with more.
  const std::size_t mark = scan::CtrlZBeforeOnlyLineEnds(f.Buffer.data(), f.End);
  if (mark < f.End) {
    const FileOffset after = f.WindowStart + static_cast<FileOffset>(f.End);
    if (after >= f.Identity.Size || OnlyLineEndsFrom(f, after)) {
      f.End = mark;
      f.SourceDone = true;
    }
  }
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

// Puts the entries of the folder that holds `name` on the disk, so that a name just made there
// survives a power cut: 0 or the errno.
int FlushFolderOf(const std::string& name) {
  const FileHandle folder = sys::OpenFolder(FolderOf(name).c_str());
  if (!folder.Open()) {
    // A folder we may write but not read cannot be flushed; nothing written is lost by that.
    return errno == EACCES || errno == EPERM ? 0 : errno;
  }
  int err = 0;
  if (sys::Flush(folder) < 0 && errno != EINVAL && errno != ENOTSUP) err = errno;
  sys::Close(folder);  // opened for reading: nothing to lose
  return err;
}

// --- Writing. ---

EarlyFlush earlyFlush;

// Every few megabytes the pages written so far go to the disk, so that it works while the rest
// is still being written. Files smaller than that are flushed at the close only.
void StartWriteBack(FileHandle file, std::size_t written) {
  static constexpr std::size_t Every = std::size_t{2} << 20;
  static FileHandle last;
  static std::size_t pending = 0;
  if (!(file == last)) {
    last = file;
    pending = 0;
  }
  pending += written;
  if (pending < Every) return;
  pending = 0;
  // Without the helper, at least the write-out starts; a failure shows again at the flush.
  if (!earlyFlush.Kick(file)) sys::StartWriteOut(file);
}

int WriteOut(FileHandle file, const char* p, std::size_t n) {
  const int err =
      WriteAll([file](const char* q, std::size_t m) { return sys::Write(file, q, m); }, p, n);
  if (err == 0) StartWriteBack(file, n);
  return err;
}

// Gives up an output file that is not complete: its temporary goes, the name stays untouched.
void Discard(TextFile& f) {
  earlyFlush.Finish(f.File);
  if (f.File.Open()) sys::Close(f.File);
  f.File = FileHandle{};
  // A temporary that could not be removed stays registered for AbandonTemporaries.
  if (sys::Delete(f.TempName.c_str()) == 0 || errno == ENOENT) UnregisterTemp(f.TempName);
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
    if (int err = WriteOut(f.File, f.Buffer.data(), f.Pos); err != 0)
      FailOutput(f, err, FileOp::Write);
    f.Pos = 0;
  }
  if (n >= TextOutputBufferSize / 8) {
    if (int err = WriteOut(f.File, p, n); err != 0) FailOutput(f, err, FileOp::Write);
    return;
  }
  std::memcpy(f.Buffer.data() + f.Pos, p, n);
  f.Pos += n;
}

// Flushes the data and the new name to disk. Returns 0 or the errno, with `op` naming the step.
int CommitOutput(TextFile& f, FileOp& op) {
  op = FileOp::Write;
  int err = WriteOut(f.File, f.Buffer.data(), f.Pos);
  f.Pos = 0;
  // The last pages go to the disk while the helper's flush of the earlier ones is still under
  // way; the helper is done with the file before it is closed.
  if (err == 0 && sys::Flush(f.File) < 0) {
    op = FileOp::Flush;
    err = errno;
  }
  const int earlyErr = earlyFlush.Finish(f.File);
  if (err == 0 && earlyErr != 0) {
    op = FileOp::Flush;
    err = earlyErr;
  }
  if (err == 0) {
    const FileHandle file = f.File;
    f.File = FileHandle{};
    if (sys::Close(file) < 0) {
      op = FileOp::Close;
      err = errno;
    }
  }
  // Placed only when it is made from the file the passes read.
  if (err == 0 && f.Source != nullptr) {
    bool changed = false;
    if (const int lookUp = CheckHeldFile(*f.Source, changed); lookUp != 0 || changed) {
      Discard(f);
      if (changed) SourceChanged(f.Source->Name, "while the new scenario was written");
      RunTimeError(lookUp, FileOp::Read, f.Source->Name);
    }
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
  return FlushFolderOf(f.Name);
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
  // A failure leaves the pages to come in as they are touched.
  if (soonFull) BringPagesIn(bytes_.get(), n);
}

void Bind(TextFile& f, std::string_view name) {
  RequireClosed(f, FileOp::OpenRead);
  f.Name.assign(name);
}

namespace {

// Opens for reading; the system's code, for the callers here that end the run with it.
int OpenInput(TextFile& f) {
  FileOp op;
  if (int err = CloseFile(f, op); err != 0) return err;
  FileHandle file = f.Held;
  FileStatus status;
  if (file.Open()) {
    if (sys::Seek(file, 0) != 0 || sys::Status(file, status) < 0) return errno;
  } else if (!(file = OpenRegularFile(f.Name, status)).Open()) {
    return errno;
  }
  if (f.Buffer.size() < TextInputBufferSize) f.Buffer.Allocate(TextInputBufferSize, true);
  f.File = file;
  f.State = TextFile::Mode::Input;
  f.Pos = f.End = 0;
  f.WindowStart = 0;
  f.Identity = status.Identity;
  if (file == f.Held && !f.ReadOnce) {
    f.ReadOnce = true;
    f.FirstRead = f.Identity;
    NoteScenarioSource(f.Held, f.FirstRead);
  }
  f.SourceDone = false;
  f.PendingCR = false;
  return 0;
}

}  // namespace

FileError TryOpenForReading(TextFile& f) { return FileError(OpenInput(f)); }

FileError Hold(TextFile& f) {
  RequireClosed(f, FileOp::OpenRead);
  Release(f);
  FileStatus status;
  const FileHandle file = OpenRegularFile(f.Name, status);
  if (!file.Open()) return FileError(errno);
  // Any other failure means the file system keeps no locks: held all the same, unlocked.
  const bool locked = sys::LockExclusive(file) == 0;
  if (!locked && errno == EWOULDBLOCK) {
    sys::Close(file);  // read-only and unread: nothing to lose
    return FileError(EWOULDBLOCK);
  }
  f.Held = file;
  f.Locked = locked;
  f.ReadOnce = false;
  return {};
}

void Release(TextFile& f) {
  if (!f.Held.Open()) return;
  if (f.File == f.Held) ForgetInput(f);
  if (f.ReadOnce) NoteScenarioSource({}, {});
  sys::Close(f.Held);  // read-only: nothing to lose, and the lock goes with it
  f.Held = FileHandle{};
  f.Locked = false;
  f.ReadOnce = false;
}

void RequireUnchanged(const TextFile& f, std::string_view when) {
  bool changed = false;
  const int err = CheckHeldFile(f, changed);
  if (changed) SourceChanged(f.Name, when);
  if (err != 0) RunTimeError(err, FileOp::Read, f.Name);
}

void OpenForReading(TextFile& f) {
  if (int err = OpenInput(f); err != 0) RunTimeError(err, FileOp::OpenRead, f.Name);
}

bool OpenForReadingAt(TextFile& f, FileOffset offset, const FileIdentity& seen) {
  OpenForReading(f);
  if (!(f.Identity == seen)) return false;
  if (offset == 0) return true;
  if (sys::Seek(f.File, offset) != offset) FailInput(f, errno);
  f.WindowStart = offset;
  return true;
}

FileOffset LineOffset(TextFile& f) {
  RequireInput(f);
  SkipPendingLF(f);
  return f.WindowStart + static_cast<FileOffset>(f.Pos);
}

void OpenForWriting(TextFile& f, const TextFile* source, ScenarioPlace placed) {
  Close(f);
  FileStatus kept;
  const bool keep = source != nullptr && source->State == TextFile::Mode::Input;
  if (keep && sys::Status(source->File, kept) < 0) RunTimeError(errno, FileOp::OpenWrite, f.Name);

  std::string temp;
  FileHandle file;
  int registered = 0;
  for (int attempt = 0; !file.Open(); ++attempt) {
    temp = TempNameFor(f.Name);
    // Created and registered together, so that a signal handler never misses it.
    HoldSignals held;
    file = sys::CreateNew(temp.c_str());
    if (!file.Open() && (errno != EEXIST || attempt == 99))
      RunTimeError(errno, FileOp::OpenWrite, f.Name);
    if (file.Open()) registered = RegisterTemp(temp);
  }
  f.File = file;
  f.TempName = temp;
  f.Source = source != nullptr && source->Held.Open() ? source : nullptr;
  f.PlaceWhenPlaced = placed;
  f.Placed = false;
  f.State = TextFile::Mode::Output;
  f.Pos = f.End = 0;
  if (registered != 0) FailOutput(f, registered, FileOp::OpenWrite);
  if (keep) {
    // Root rewriting another user's scenario gives the new file back to that user, as sed -i
    // does; where that is not allowed the file is the writer's, which is no error. The owner
    // comes first: changing it may clear mode bits.
    if (kept.Owner.Known && !(kept.Owner == sys::ProcessOwner())) sys::SetOwner(file, kept.Owner);
    if (sys::SetAttributes(file, kept.Attributes) < 0) FailOutput(f, errno, FileOp::OpenWrite);
  }
  if (f.Buffer.size() < TextOutputBufferSize) f.Buffer.Allocate(TextOutputBufferSize);
}

FileError CheckRewritable(std::string_view name) { return FileError(CheckTempName(name)); }

void ReadLine(TextFile& f, std::string& line) {
  RequireInput(f);
  SkipPendingLF(f);
  line.clear();
  while (Fill(f)) {
    const char* p = f.Buffer.data() + f.Pos;
    std::size_t n = f.End - f.Pos;
    std::size_t k = scan::LineEnd(p, n);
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
    const std::size_t k = scan::LineEnd(p, n);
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
  RequireOutput(f);
  std::size_t need = line.size() + 2;
  if (f.Pos + need > TextOutputBufferSize) {
    if (int err = WriteOut(f.File, f.Buffer.data(), f.Pos); err != 0)
      FailOutput(f, err, FileOp::Write);
    f.Pos = 0;
  }
  char* out = f.Buffer.data() + f.Pos;
  if (need > TextOutputBufferSize) {
    if (int err = WriteOut(f.File, line.data(), line.size()); err != 0)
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
    std::size_t at = scan::LineBeginningWith(p, n, first);
    if (at < n) {
      f.Pos += at;
      return;
    }
    bool endsInCR = false;
    std::size_t length = scan::CompleteLines(p, n, endsInCR);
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
    std::size_t length = scan::CompleteLines(p, f.End - f.Pos, endsInCR);
    if (length == 0) return;
    std::size_t at = scan::LineBeginningWith(p, length, first);
    std::size_t hit = text.empty() ? 0 : scan::Text(p, at, text);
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
    std::size_t length = scan::PlainLines(p, in.End - in.Pos, firsts);
    if (length == 0) return;
    WriteBytes(out, p, length);
    in.Pos += length;
  }
}

FileError TryClose(TextFile& f) {
  FileOp op;
  return FileError(CloseFile(f, op));
}

void Close(TextFile& f) {
  FileOp op;
  if (int err = CloseFile(f, op); err != 0) RunTimeError(err, op, f.Name);
}

void Rename(TextFile& f, std::string_view newName) {
  RequireClosed(f, FileOp::Rename);
  std::string to(newName);
  if (sys::RenameNoReplace(f.Name.c_str(), to.c_str()) < 0) {
    const int err = errno;
    // A held file that its name no longer names was removed (or moved) by another program:
    // the report says so rather than send the user to a name that is gone.
    FileStatus named;
    if (err == ENOENT && f.Held.Open() && sys::StatusOf(f.Name.c_str(), named) < 0 &&
        errno == ENOENT)
      SourceChanged(f.Name, "while Fortix was running");
    RunTimeError(err, FileOp::Rename, f.Name);
  }
  f.Name = std::move(to);
}

void MoveScenario(TextFile& f, std::string_view newName, ScenarioPlace placeAfter) {
  {
    HoldSignals held;
    Rename(f, newName);
    SetScenarioPlace(placeAfter);
  }
  // Until the folder is on the disk, a power cut could leave the scenario under the other name
  // from the one the report gives.
  if (const int err = FlushFolderOf(f.Name); err != 0) RunTimeError(err, FileOp::Flush, f.Name);
}

void Delete(TextFile& f) {
  RequireClosed(f, FileOp::Delete);
  if (f.Held.Open()) {
    // The file held (and locked) is the one to go; a name that no longer names it is in use
    // by someone else.
    FileStatus held, named;
    if (sys::Status(f.Held, held) < 0 || sys::StatusOf(f.Name.c_str(), named) < 0)
      RunTimeError(errno, FileOp::Delete, f.Name);
    if (!held.Identity.SameFileAs(named.Identity)) RunTimeError(EBUSY, FileOp::Delete, f.Name);
  }
  if (sys::Delete(f.Name.c_str()) < 0) RunTimeError(errno, FileOp::Delete, f.Name);
}

std::size_t FileNameStart(std::string_view path) { return sys::FileNameStart(std::string(path)); }

std::string NormalizedName(std::string_view path) { return sys::NormalizedName(path); }

std::string FolderOf(const std::string& name) {
  const std::size_t start = FileNameStart(name);
  return start == 0 ? std::string(".") : name.substr(0, start);
}

bool SameFile(std::string_view a, std::string_view b) {
  // Only a name that is not there is surely no other name of the file; a lookup that fails in
  // any other way could hide the same file, and "different" could then cost the user the file.
  auto look = [](std::string_view name, FileStatus& status) {
    if (sys::StatusOf(std::string(name).c_str(), status) == 0) return true;
    if (errno != ENOENT && errno != ENOTDIR) RunTimeError(errno, FileOp::OpenRead, name);
    return false;
  };
  FileStatus sa, sb;
  return look(a, sa) && look(b, sb) && sa.Identity.SameFileAs(sb.Identity);
}

}  // namespace platform
