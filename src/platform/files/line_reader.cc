#include "platform/files/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/files/atomic_writer.h"
#include "platform/files/page_memory.h"
#include "platform/files/text_scan.h"
#include "platform/run_end.h"

namespace platform {
namespace {

// The whole file in one window when it is smaller than the usual one: the room a small file
// does not need costs at least a page fault per page, or the call that brings them in.
std::size_t WindowFor(FileOffset size) {
  if (size < 0 || static_cast<std::uint64_t>(size) >= TextInputBufferSize)
    return TextInputBufferSize;
  const std::size_t page = PageSize();
  const std::size_t bytes = static_cast<std::size_t>(size);
  return std::max(page, (bytes + page - 1) / page * page);
}

}  // namespace

void LineReader::ForgetInput() {
  handle_ = FileHandle{};
  file_.reading_ = false;
  pos_ = end_ = 0;
  windowStart_ = 0;
  sourceDone_ = false;
  pendingCR_ = false;
  endBefore_ = LineEnd::None;
}

// Closes the input, unless it reads a held file, which stays open for the next Open.
int LineReader::DropInput() {
  const FileHandle file = handle_;
  ForgetInput();
  if (!file.Open() || file == file_.handle_) return 0;
  return file_.system_->Close(file) < 0 ? errno : 0;
}

void LineReader::FailInput(int err) {
  DropInput();
  RunTimeError(err, FileOp::Read, Name());
}

void LineReader::RequireInput() {
  if (!IsOpen()) RunTimeError(EBADF, FileOp::Read, Name());
}

// True when the file holds nothing but line ends and Ctrl-Z from `offset` to its end.
bool LineReader::OnlyLineEndsFrom(FileOffset offset) {
  char chunk[4096];
  for (;;) {
    const std::int64_t n = file_.system_->ReadAt(handle_, chunk, sizeof chunk, offset);
    if (n < 0) FailInput(errno);
    if (n == 0) return true;
    if (!std::all_of(chunk, chunk + n, scan::IsLineEndOrCtrlZ)) return false;
    offset += n;
  }
}

// Makes sure an unread character is in the window; false at the end of the text.
bool LineReader::Fill() {
  if (pos_ < end_) return true;
  if (sourceDone_) return false;
  // Only the last window can have been cut at the end-of-file mark; nothing is read after it.
  const bool fromStart = windowStart_ == 0 && handle_ == file_.handle_;
  const std::size_t had = end_;
  windowStart_ += static_cast<FileOffset>(end_);
  end_ = 0;
  if (buffer_.size() < windowSize_) buffer_.Allocate(windowSize_, true);
  kept_ = false;
  const std::int64_t n = file_.system_->Read(handle_, buffer_.data(), buffer_.size());
  if (n < 0) FailInput(errno);
  pos_ = 0;
  end_ = static_cast<std::size_t>(n);
  if (n == 0) {
    sourceDone_ = true;
    // A read of nothing leaves the first window's bytes where they were: the whole file.
    if (fromStart) Keep(had, had, true);
    return false;
  }
  // Nothing at or after the end-of-file mark exists as far as the reader is concerned. A
  // Ctrl-Z with only line ends after it up to the window's end is the mark unless the file
  // goes on with more.
  const std::size_t mark = scan::CtrlZBeforeOnlyLineEnds(buffer_.data(), end_);
  if (mark < end_) {
    const FileOffset after = windowStart_ + static_cast<FileOffset>(end_);
    if (after >= identity_.Size || OnlyLineEndsFrom(after)) {
      end_ = mark;
      sourceDone_ = true;
      if (windowStart_ == 0 && handle_ == file_.handle_) Keep(mark, 0, false);
    }
  }
  return pos_ < end_;
}

void LineReader::Keep(std::size_t text, std::size_t bytes, bool whole) {
  kept_ = true;
  keptWhole_ = whole;
  keptText_ = text;
  keptBytes_ = bytes;
  keptIdentity_ = identity_;
}

void LineReader::SkipPendingLF() {
  if (!pendingCR_) return;
  pendingCR_ = false;
  if (Fill() && buffer_[pos_] == '\n') {
    ++pos_;
    endBefore_ = LineEnd::CRLF;
  }
}

// Moves past the line end at p[k] (p is the unread text of the window); a CR LF is one end.
void LineReader::TakeLineEnd(const char* p, std::size_t k) {
  pos_ += k + 1;
  if (p[k] != '\r') {
    endBefore_ = LineEnd::LF;
  } else if (pos_ < end_ && buffer_[pos_] == '\n') {
    ++pos_;
    endBefore_ = LineEnd::CRLF;
  } else {
    endBefore_ = LineEnd::CR;
    if (pos_ == end_) pendingCR_ = true;  // its LF, if any, comes with the next read
  }
}

// Notes the end of the line before buffer_[at], a line start that follows a line end in this
// window. A LF there that a CR of the window before would have taken was taken with it.
void LineReader::NoteEndBefore(std::size_t at) {
  if (buffer_[at - 1] == '\r')
    endBefore_ = LineEnd::CR;  // a LF after it, in the next window, comes with SkipPendingLF
  else
    endBefore_ = at >= 2 && buffer_[at - 2] == '\r' ? LineEnd::CRLF : LineEnd::LF;
}

// Opens for reading; the system's code, for the callers here that end the run with it.
int LineReader::OpenInput() {
  if (int err = DropInput(); err != 0) return err;
  System& system = *file_.system_;
  FileHandle file = file_.handle_;
  FileStatus status;
  bool fromWindow = false;
  if (file.Open()) {
    if (system.Status(file, status) < 0) return errno;
    fromWindow = kept_ && status.Identity == keptIdentity_;
    if (!fromWindow && system.Seek(file, 0) != 0) return errno;
  } else if (!(file = OpenRegularFile(system, file_.name_, status)).Open()) {
    return errno;
  }
  if (!fromWindow) kept_ = false;
  scan::UseWideBlocks(status.Identity.Size >= scan::WideBlocksFrom);
  windowSize_ = WindowFor(status.Identity.Size);
  endBefore_ = LineEnd::None;
  handle_ = file;
  file_.reading_ = true;
  pos_ = end_ = 0;
  windowStart_ = 0;
  identity_ = status.Identity;
  if (file == file_.handle_) file_.NoteFirstRead(identity_);
  sourceDone_ = false;
  pendingCR_ = false;
  if (fromWindow) {
    end_ = keptText_;
    sourceDone_ = true;
  }
  return 0;
}

FileError LineReader::TryOpen() { return FileError(OpenInput()); }

void LineReader::Open() {
  if (int err = OpenInput(); err != 0) RunTimeError(err, FileOp::OpenRead, Name());
}

bool LineReader::OpenAt(FileOffset offset, const FileIdentity& seen) {
  Open();
  if (!(identity_ == seen)) return false;
  if (offset == 0) return true;
  if (sourceDone_ && static_cast<std::uint64_t>(offset) <= end_) {
    pos_ = static_cast<std::size_t>(offset);  // in the window kept from an earlier open
    return true;
  }
  if (file_.system_->Seek(handle_, offset) != offset) FailInput(errno);
  windowStart_ = offset;
  return true;
}

FileError LineReader::TryClose() { return FileError(DropInput()); }

void LineReader::Close() {
  if (int err = DropInput(); err != 0) RunTimeError(err, FileOp::Close, Name());
}

void LineReader::Release() {
  kept_ = false;
  if (!file_.IsHeld()) return;
  if (handle_ == file_.handle_) ForgetInput();
  file_.Release();
}

FileOffset LineReader::LineOffset() {
  RequireInput();
  SkipPendingLF();
  return windowStart_ + static_cast<FileOffset>(pos_);
}

void LineReader::ReadLine(std::string& line) {
  RequireInput();
  SkipPendingLF();
  line.clear();
  while (Fill()) {
    const char* p = buffer_.data() + pos_;
    std::size_t n = end_ - pos_;
    std::size_t k = scan::LineEnd(p, n);
    try {
      line.append(p, k);
    } catch (const std::bad_alloc&) {
      RunTimeError(ENOMEM, FileOp::Read, Name());  // lines are never cut, however long
    }
    if (k == n) {
      pos_ = end_;
      continue;
    }
    TakeLineEnd(p, k);
    return;
  }
  endBefore_ = LineEnd::None;
}

std::string_view LineReader::ReadLineView(std::string& spill) {
  RequireInput();
  SkipPendingLF();
  if (Fill()) {
    const char* p = buffer_.data() + pos_;
    const std::size_t n = end_ - pos_;
    const std::size_t k = scan::LineEnd(p, n);
    if (k < n) {
      TakeLineEnd(p, k);
      return {p, k};
    }
  }
  // The line runs past the window, or the text ends without a line end.
  ReadLine(spill);
  return spill;
}

bool LineReader::Eof() {
  RequireInput();
  SkipPendingLF();
  return !Fill();
}

void LineReader::SettlePendingEnd() {
  RequireInput();
  SkipPendingLF();
}

std::size_t LineReader::ReadStart(char* into, std::size_t size) {
  RequireInput();
  std::size_t got = 0;
  while (got < size) {
    const std::int64_t n =
        file_.system_->ReadAt(handle_, into + got, size - got, static_cast<FileOffset>(got));
    if (n < 0) FailInput(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::string_view LineReader::Start(std::size_t size, std::string& spill) {
  RequireInput();
  if (kept_ && keptWhole_ && identity_ == keptIdentity_ && handle_ == file_.handle_)
    return {buffer_.data(), std::min(size, keptBytes_)};
  spill.resize(size);
  spill.resize(ReadStart(spill.data(), size));
  return spill;
}

void LineReader::SkipLinesNotBeginningWith(char first) {
  RequireInput();
  for (;;) {
    SkipPendingLF();
    if (!Fill()) return;
    const char* p = buffer_.data() + pos_;
    const std::size_t n = end_ - pos_;
    // Every line that has bytes in the window starts in it, the one that runs on included.
    std::size_t at = scan::LineBeginningWith(p, n, first);
    if (at < n) {
      pos_ += at;
      if (at > 0) NoteEndBefore(pos_);
      return;
    }
    bool endsInCR = false;
    std::size_t length = scan::CompleteLines(p, n, endsInCR);
    if (length == 0) return;  // one line runs past the window: ReadLine takes it whole
    pos_ += length;
    NoteEndBefore(pos_);
    pendingCR_ = endsInCR;
  }
}

void LineReader::SkipLinesWithoutEither(std::string_view text, char first) {
  RequireInput();
  for (;;) {
    SkipPendingLF();
    if (!Fill()) return;
    const char* p = buffer_.data() + pos_;
    bool endsInCR = false;
    std::size_t length = scan::CompleteLines(p, end_ - pos_, endsInCR);
    if (length == 0) return;
    std::size_t at = scan::LineBeginningWith(p, length, first);
    std::size_t hit = text.empty() ? 0 : scan::Text(p, at, text);
    if (hit < at) {
      while (hit > 0 && p[hit - 1] != '\r' && p[hit - 1] != '\n') --hit;
      at = hit;
    }
    if (at < length) {
      pos_ += at;
      if (at > 0) NoteEndBefore(pos_);
      return;
    }
    pos_ += length;
    NoteEndBefore(pos_);
    pendingCR_ = endsInCR;
  }
}

std::string_view LineReader::TakeLinesNotBeginningWith(std::string_view firsts,
                                                      std::size_t atMost) {
  RequireInput();
  SkipPendingLF();
  if (!Fill()) return {};
  const char* p = buffer_.data() + pos_;
  std::size_t length = scan::PlainLines(p, end_ - pos_, firsts);
  if (length > atMost) {
    // Every line it found ends in CR LF: the one that holds byte atMost - 1 ends at the LF after.
    const void* lf = std::memchr(p + atMost - 1, '\n', length - (atMost - 1));
    length = static_cast<std::size_t>(static_cast<const char*>(lf) - p) + 1;
  }
  pos_ += length;
  if (length > 0) endBefore_ = LineEnd::CRLF;
  return {p, length};
}

void LineReader::CopyLinesNotBeginningWith(AtomicWriter& out, std::string_view firsts) {
  RequireInput();
  out.RequireOutput();
  for (;;) {
    SkipPendingLF();
    if (!Fill()) return;
    const char* p = buffer_.data() + pos_;
    std::size_t length = scan::PlainLines(p, end_ - pos_, firsts);
    if (length == 0) return;
    out.WriteBytes(p, length);
    pos_ += length;
    endBefore_ = LineEnd::CRLF;
  }
}

}  // namespace platform
