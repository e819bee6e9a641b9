// Reads a DOS-style text file line by line. A line ends at CR, CR LF or LF; a Ctrl-Z (26) that
// only line ends and more Ctrl-Z follow is the end-of-file mark and ends the text, one anywhere
// else is an ordinary character of its line (the game reads past it too); reading at the end
// gives an empty line and is no failure. Lines are never shortened. Every failure ends the run
// as a run-time error, except in the Try* calls, which return why instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files/file_error.h"
#include "platform/files/file_types.h"
#include "platform/files/held_file.h"
#include "platform/files/raw_buffer.h"
#include "platform/files/system.h"

namespace platform {

class AtomicWriter;

// Size of the input window, the most of a file read in one call. A line may be longer. A smaller
// file gets a window of its own size, made at the first read.
inline constexpr std::size_t TextInputBufferSize = std::size_t{256} << 10;

// What ended a line. The line model treats all three alike; a reader that goes by the game's
// rules does not (it ends a value only at a CR and starts a line only after a LF).
enum class LineEnd : unsigned char { None, CR, LF, CRLF };

class LineReader {
 public:
  // The file read: bound, and held if the reads are all to be of one file.
  HeldFile& File() { return file_; }
  const HeldFile& File() const { return file_; }
  void Bind(System& system, std::string_view name) {
    file_.Bind(system, name);
    kept_ = false;
  }
  const std::string& Name() const { return file_.Name(); }

  // Opens for reading at the first line. Only regular files open: a directory, FIFO or device
  // fails (IsFolder, NotAFile) as DOS could not open those either. A held file is read from the
  // descriptor it is held by, whatever its name names now; one that an earlier open read to its
  // end in a single window is read again from that window, without a call, while the file is as
  // it was then.
  void Open();
  FileError TryOpen();
  // Opens for reading at `offset`, a line start that LineOffset gave for this same file at an
  // earlier open whose Identity was `seen`. When the file is no longer as it was then, opens at
  // the first line instead and returns false.
  bool OpenAt(FileOffset offset, const FileIdentity& seen);
  bool IsOpen() const { return handle_.Open(); }
  // Of the open input, as it was when opened.
  const FileIdentity& Identity() const { return identity_; }

  // A held file stays open for the next Open.
  void Close();
  FileError TryClose();
  // Closes the input and lets the held file go.
  void Release();

  // Offset in the file of the line that the next ReadLine gives.
  FileOffset LineOffset();
  // Reads the next line into `line` (without its end). At the end of the text gives "".
  void ReadLine(std::string& line);
  // The same as a view, which stays good until the next call on the reader: into the input
  // window when the line lies in it, or else into `spill`, which then holds the line.
  std::string_view ReadLineView(std::string& spill);
  // True when no character is left before the end of the file or a Ctrl-Z.
  bool Eof();
  // What ended the line before the one that the next ReadLine gives: the last one read, skipped
  // or copied. None before the first line, and after a last line that the text's end ended.
  LineEnd EndBefore() {
    if (pendingCR_ || !IsOpen()) SettlePendingEnd();  // inline: the reading pass asks at every line
    return endBefore_;
  }

  // Up to `size` bytes from the start of the open input into `into`, as they are in the file:
  // no line model and no end-of-file mark, for a reader that goes by rules of its own. Fewer
  // only at the file's end; gives how many. Where the next ReadLine reads from is not moved.
  std::size_t ReadStart(char* into, std::size_t size);
  // The same as a view: into the input window where it holds the whole file, or else into
  // `spill`, which then holds the bytes. Good until the next read of the reader.
  std::string_view Start(std::size_t size, std::string& spill);

  // Fast paths for passes that look at few of the lines: each goes over whole lines exactly as
  // ReadLine (and WriteLine) would, without handing them out, and stops at the start of the
  // next line that may be of interest, or at the end of the text. It may also stop earlier, at
  // any line start (a line that runs past the buffered text, an unusual line end), so a caller
  // reads the line there with ReadLine, looks at it itself and calls again.
  //
  // Skips lines that do not begin with `first` (neither CR nor LF).
  void SkipLinesNotBeginningWith(char first);
  // Skips lines that neither contain `text` (which holds no CR or LF) nor begin with `first`.
  void SkipLinesWithoutEither(std::string_view text, char first);
  // Copies lines that begin with none of the (at most two) bytes of `firsts` to `out`, each
  // ending in CR LF, byte for byte as WriteLine of what ReadLine gives. `firsts` holds no CR or
  // LF.
  void CopyLinesNotBeginningWith(AtomicWriter& out, std::string_view firsts);
  // The same lines handed out instead of copied, at most as far as the line that holds byte
  // `atMost - 1` of them (atMost > 0): a view into the input window, good until the next call
  // on the reader, of whole lines that the reader has moved past. Empty where the lines
  // CopyLinesNotBeginningWith would stop at begin.
  std::string_view TakeLinesNotBeginningWith(std::string_view firsts, std::size_t atMost);

 private:
  friend class AtomicWriter;

  int OpenInput();
  void ForgetInput();
  int DropInput();
  [[noreturn]] void FailInput(int err);
  void RequireInput();
  bool OnlyLineEndsFrom(FileOffset offset);
  bool Fill();
  void Keep(std::size_t text, std::size_t bytes, bool whole);
  void SkipPendingLF();
  void TakeLineEnd(const char* p, std::size_t k);
  void NoteEndBefore(std::size_t at);
  void SettlePendingEnd();

  HeldFile file_;
  FileHandle handle_;  // while open: the held file's, or one opened for this input alone
  // A window of the file; pos_..end_ is unread. Made at the first read, so that an open that
  // reads nothing costs no memory.
  RawBuffer buffer_;
  std::size_t windowSize_ = 0;  // of the open input: what its size needs
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  FileOffset windowStart_ = 0;  // offset in the file of buffer_[0]
  FileIdentity identity_;
  bool sourceDone_ = false;  // read(2) has returned 0, or the end-of-file mark has been seen
  bool pendingCR_ = false;   // a CR ended the last line; a LF right after it belongs to it
  // The held file's whole text, still in the window from the open that read it, as it was then;
  // with all its bytes as well where no end-of-file mark cut the text.
  bool kept_ = false;
  bool keptWhole_ = false;
  std::size_t keptText_ = 0;
  std::size_t keptBytes_ = 0;
  FileIdentity keptIdentity_;
  LineEnd endBefore_ = LineEnd::None;
};

}  // namespace platform
