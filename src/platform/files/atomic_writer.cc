#include "platform/files/atomic_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/files/line_reader.h"
#include "platform/files/page_memory.h"
#include "platform/files/sys.h"
#include "platform/files/temp_files.h"
#include "platform/files/write_all.h"
#include "platform/hold_signals.h"

namespace platform {
namespace {

// What the new file of a source of `size` bytes most likely needs, in whole pages: the source's
// lines, a banner and a [Base] section grown by a couple of thousand lines. Room past it would
// be mapped and given back unused; a file that needs more is written out in more pieces.
std::size_t OutputRoomFor(FileOffset size) {
  static constexpr std::size_t Growth = std::size_t{64} << 10;
  if (size < 0 || static_cast<std::uint64_t>(size) >= TextOutputBufferSize - Growth)
    return TextOutputBufferSize;
  const std::size_t page = PageSize();
  return (static_cast<std::size_t>(size) + Growth + page - 1) / page * page;
}

}  // namespace

void AtomicWriter::Bind(System& system, std::string_view name) {
  if (IsOpen()) RunTimeError(EBUSY, FileOp::OpenRead, name_);
  system_ = &system;
  name_.assign(name);
}

// Every few megabytes the pages written so far go to the disk, so that it works while the rest
// is still being written. Files smaller than that are flushed at the close only.
void AtomicWriter::StartWriteBack(std::size_t written) {
  static constexpr std::size_t Every = std::size_t{2} << 20;
  unflushed_ += written;
  if (unflushed_ < Every) return;
  unflushed_ = 0;
  // Without the helper, at least the write-out starts; a failure shows again at the flush.
  if (!earlyFlush_.Kick(handle_)) sys::StartWriteOut(handle_);
}

int AtomicWriter::WriteOut(const char* p, std::size_t n) {
  System& system = *system_;
  const FileHandle file = handle_;
  const int err = WriteAll(
      [&system, file](const char* q, std::size_t m) { return system.Write(file, q, m); }, p, n);
  if (err == 0) {
    flushed_ += n;
    StartWriteBack(n);
  }
  return err;
}

void AtomicWriter::Discard() {
  if (tempName_.empty()) return;
  earlyFlush_.Finish(handle_);
  if (handle_.Open()) system_->Close(handle_);
  handle_ = FileHandle{};
  // A temporary that could not be removed stays registered for AbandonTemporaries.
  if (system_->Delete(tempName_.c_str()) == 0 || errno == ENOENT) UnregisterTemp(tempName_);
  tempName_.clear();
  pos_ = 0;
}

void AtomicWriter::Fail(int err, FileOp op) {
  Discard();
  RunTimeError(err, op, name_);
}

void AtomicWriter::RequireOutput() {
  if (!IsOpen()) RunTimeError(EBADF, FileOp::Write, name_);
}

// Writes what is buffered up to the last page boundary of the file, and keeps the rest, less than
// a page, at the buffer's start: writes that begin or end inside a page cost the kernel more
// (at 1 MB 0.03 to 0.08 ms a run, at 100 MB 2 to 3 ms).
void AtomicWriter::WriteOutWholePages() {
  const std::size_t keep = static_cast<std::size_t>((flushed_ + pos_) % PageSize());
  if (keep >= pos_) return;
  const std::size_t out = pos_ - keep;
  if (int err = WriteOut(buffer_.data(), out); err != 0) Fail(err, FileOp::Write);
  std::memmove(buffer_.data(), buffer_.data() + out, keep);
  pos_ = keep;
}

// Makes room for `n` more bytes in the buffer, writing whole pages first, and all of it where
// that is not enough.
void AtomicWriter::MakeRoom(std::size_t n) {
  if (pos_ + n <= buffer_.size()) return;
  WriteOutWholePages();
  if (pos_ + n <= buffer_.size()) return;
  if (int err = WriteOut(buffer_.data(), pos_); err != 0) Fail(err, FileOp::Write);
  pos_ = 0;
}

// Bytes that already hold their line ends. A long run of a small file goes to the file straight
// from where it stands, its whole pages, after what is buffered and as much of the run as ends
// that page; see Open for a large one.
void AtomicWriter::WriteBytes(const char* p, std::size_t n) {
  const bool straight = (!copyRuns_ && n >= TextOutputBufferSize / 8) || n > buffer_.size();
  if (!straight) {
    MakeRoom(n);
    std::memcpy(buffer_.data() + pos_, p, n);
    pos_ += n;
    return;
  }
  const std::size_t page = PageSize();
  MakeRoom(page);
  const std::size_t head =
      std::min(n, static_cast<std::size_t>((page - (flushed_ + pos_) % page) % page));
  std::memcpy(buffer_.data() + pos_, p, head);
  pos_ += head;
  if (pos_ > 0) {
    if (int err = WriteOut(buffer_.data(), pos_); err != 0) Fail(err, FileOp::Write);
    pos_ = 0;
  }
  const std::size_t rest = n - head;
  const std::size_t whole = rest - rest % page;
  if (whole > 0)
    if (int err = WriteOut(p + head, whole); err != 0) Fail(err, FileOp::Write);
  std::memcpy(buffer_.data(), p + head + whole, rest - whole);
  pos_ = rest - whole;
}

// Flushes the data and the new name to disk. Returns 0 or the errno, with `op` naming the step.
int AtomicWriter::Commit(FileOp& op) {
  op = FileOp::Write;
  int err = WriteOut(buffer_.data(), pos_);
  pos_ = 0;
  // The last pages go to the disk while the helper's flush of the earlier ones is still under
  // way; the helper is done with the file before it is closed.
  if (err == 0 && system_->Flush(handle_) < 0) {
    op = FileOp::Flush;
    err = errno;
  }
  const int earlyErr = earlyFlush_.Finish(handle_);
  if (err == 0 && earlyErr != 0) {
    op = FileOp::Flush;
    err = earlyErr;
  }
  if (err == 0) {
    const FileHandle file = handle_;
    handle_ = FileHandle{};
    if (system_->Close(file) < 0) {
      op = FileOp::Close;
      err = errno;
    }
  }
  // Placed only when it is made from the file the passes read.
  if (err == 0 && source_ != nullptr) {
    bool changed = false;
    if (const int lookUp = source_->CheckUnchanged(changed); lookUp != 0 || changed) {
      Discard();
      if (changed)
        SourceChanged(*system_, source_->Name(), "while the new scenario was written");
      RunTimeError(lookUp, FileOp::Read, source_->Name());
    }
  }
  if (err == 0) {
    // The name, the list of temporaries and where the report says the scenario is change
    // together.
    HoldSignals held;
    if (RenameNoReplace(*system_, tempName_.c_str(), name_.c_str()) < 0) {
      op = FileOp::Rename;
      err = errno;
    } else {
      UnregisterTemp(tempName_);
      if (placeWhenPlaced_ != ScenarioPlace::Unknown) SetScenarioPlace(placeWhenPlaced_);
    }
  }
  if (err != 0) {
    Discard();
    return err;
  }
  tempName_.clear();

  // The file is in place; make its name survive a crash too.
  op = FileOp::Flush;
  return FlushFolderOf(*system_, name_);
}

FileError AtomicWriter::TryClose() {
  FileOp op;
  return FileError(IsOpen() ? Commit(op) : 0);
}

void AtomicWriter::Close() {
  if (!IsOpen()) return;
  FileOp op;
  if (int err = Commit(op); err != 0) RunTimeError(err, op, name_);
}

void AtomicWriter::Open(const LineReader* source, ScenarioPlace placed) {
  Close();
  FileStatus kept;
  const bool keep = source != nullptr && source->IsOpen();
  if (keep && system_->Status(source->handle_, kept) < 0)
    RunTimeError(errno, FileOp::OpenWrite, name_);

  std::string temp;
  FileHandle file;
  int registered = 0;
  for (int attempt = 0; !file.Open(); ++attempt) {
    temp = TempNameFor(name_);
    // Created and registered together, so that a signal handler never misses it.
    HoldSignals held;
    file = system_->CreateNew(temp.c_str());
    if (!file.Open() && (errno != EEXIST || attempt == 99))
      RunTimeError(errno, FileOp::OpenWrite, name_);
    if (file.Open()) registered = RegisterTemp(temp);
  }
  handle_ = file;
  tempName_ = temp;
  source_ = source != nullptr && source->File().IsHeld() ? &source->File() : nullptr;
  placeWhenPlaced_ = placed;
  pos_ = 0;
  flushed_ = 0;
  unflushed_ = 0;
  if (registered != 0) Fail(registered, FileOp::OpenWrite);
  if (keep) {
    // Root rewriting another user's scenario gives the new file back to that user, as sed -i
    // does; where that is not allowed the file is the writer's, which is no error.
    if (kept.Owner.Known && !(kept.Owner == sys::ProcessOwner()))
      system_->SetOwner(file, kept.Owner);
    if (system_->SetAttributes(file, kept.Attributes) < 0) Fail(errno, FileOp::OpenWrite);
  }
  const std::size_t room = OutputRoomFor(keep ? kept.Identity.Size : -1);
  if (buffer_.size() < room) buffer_.Allocate(room);
  // A large file's runs are copied into the buffer too: its pages are brought in once for many
  // fills, and whole buffers are fewer and larger writes than the input's windows (at 100 MB
  // 3.3 ms less). Below this, the buffer's first touch costs more than that saves (at 1 MB,
  // 0.22 ms more; at 10 MB, as much either way).
  static constexpr FileOffset CopyRunsFrom = FileOffset{8} << 20;
  copyRuns_ = keep && kept.Identity.Size >= CopyRunsFrom;
}

void AtomicWriter::WriteLine(std::string_view line) {
  RequireOutput();
  std::size_t need = line.size() + 2;
  MakeRoom(need);
  char* out = buffer_.data() + pos_;
  if (need > buffer_.size()) {
    if (int err = WriteOut(line.data(), line.size()); err != 0) Fail(err, FileOp::Write);
  } else {
    std::memcpy(out, line.data(), line.size());
    out += line.size();
    pos_ += line.size();
  }
  out[0] = '\r';
  out[1] = '\n';
  pos_ += 2;
}

}  // namespace platform
