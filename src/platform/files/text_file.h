// DOS-style text files. A line ends at CR, CR LF or LF; a Ctrl-Z (26) that only line ends and
// more Ctrl-Z follow is the end-of-file mark and ends the text, one anywhere else is an ordinary
// character of its line (the game reads past it too); reading at the end gives an empty line and
// is no failure. Lines are never shortened. Every line written ends in CR LF. Every failure ends
// the run as a run-time error, except in the Try* calls and Hold, which return why instead.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_error.h"
#include "platform/files/file_types.h"
#include "platform/run_end.h"

namespace platform {

// Sizes of the input window and of the output buffer. A line may be longer than either.
inline constexpr std::size_t TextInputBufferSize = std::size_t{256} << 10;
inline constexpr std::size_t TextOutputBufferSize = std::size_t{1} << 20;

// Bytes left as they are when allocated: a page of a large buffer costs memory and time only
// once something is put there, and most of the output buffer never is.
class RawBuffer {
 public:
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  char& operator[](std::size_t i) { return bytes_[i]; }
  // Makes room for n bytes; what was held is not kept. `soonFull` brings its pages in at once,
  // for a buffer that is filled whole right away: cheaper than a fault at each page.
  void Allocate(std::size_t n, bool soonFull = false);

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

struct TextFile {
  std::string Name;  // the bound name
  FileHandle File;
  enum class Mode { Closed, Input, Output } State = Mode::Closed;

  // Input: a window of the file; Pos..End is unread.
  RawBuffer Buffer;
  std::size_t Pos = 0;
  std::size_t End = 0;
  FileOffset WindowStart = 0;  // offset in the file of Buffer[0]
  FileIdentity Identity;  // of the open input, as it was when opened
  bool SourceDone = false;  // read(2) has returned 0, or the end-of-file mark has been seen
  bool PendingCR = false;   // a CR ended the last line; a LF right after it belongs to it

  // Held open for the whole run (Hold): the file, whether its lock was granted, and the
  // identity the first OpenForReading saw.
  FileHandle Held;
  bool Locked = false;
  bool ReadOnce = false;
  FileIdentity FirstRead;

  // Output: the new file is written under TempName and appears under Name only when complete.
  std::string TempName;
  const TextFile* Source = nullptr;  // the held file it is made from, checked before placing
  ScenarioPlace PlaceWhenPlaced = ScenarioPlace::Unknown;  // Unknown: no scenario
  bool Placed = false;  // renamed into place by Close, even if syncing its folder failed after
};

// Binds the file to a name; opens nothing. Only a closed file is bound.
void Bind(TextFile& f, std::string_view name);

// Opens for reading at the first line. Only regular files open: a directory, FIFO or device
// fails (IsFolder, NotAFile) as DOS could not open those either. A held file is read from the
// descriptor it is held by, whatever its name names now.
void OpenForReading(TextFile& f);
FileError TryOpenForReading(TextFile& f);

// Opens the bound, closed file and keeps it open until Release, with an advisory lock that keeps
// other runs away; the descriptor and the lock follow the file through renames, so that every
// later OpenForReading reads this very file. Returns no error; why it cannot be opened as
// OpenForReading would; InUse when another run holds it. Where the file system has no locks, the
// file is held without one and Locked is false: the caller keeps other runs away by other means.
// A file held before is let go first.
FileError Hold(TextFile& f);
void Release(TextFile& f);
// Ends the run (SourceChanged, `when` saying when) unless the held file is still as the first
// OpenForReading found it, and its name still names it.
void RequireUnchanged(const TextFile& f, std::string_view when);

// Opens for reading at `offset`, a line start that LineOffset gave for this same file at an
// earlier open whose Identity was `seen`. When the file is no longer as it was then, opens at
// the first line instead and returns false.
bool OpenForReadingAt(TextFile& f, FileOffset offset, const FileIdentity& seen);

// Offset in the file of the line that the next ReadLine gives.
FileOffset LineOffset(TextFile& f);

// Opens for writing. The file is created under a temporary name in the same folder; Close flushes
// it to disk and renames it into place, never replacing a file that exists under the name
// meanwhile. Made from `source` (open for reading), it gets the source's permission bits and,
// where the process may give them, its owner and group; it is placed only while the source
// is unchanged (RequireUnchanged, for a held source). `placed` is where the scenario is once it
// is in place: the place changes with the rename, not a moment later.
void OpenForWriting(TextFile& f, const TextFile* source = nullptr,
                    ScenarioPlace placed = ScenarioPlace::Unknown);

// No error when a file can be rewritten under `name`; a failure when its temporary's name would
// be too long for the file system. Lets the caller refuse before anything is touched.
FileError CheckRewritable(std::string_view name);

// Reads the next line into `line` (without its end). At the end of the text gives "".
void ReadLine(TextFile& f, std::string& line);
// The same as a view, which stays good until the next call on the file: into the input window
// when the line lies in it, or else into `spill`, which then holds the line.
std::string_view ReadLineView(TextFile& f, std::string& spill);
// True when no character is left before the end of the file or a Ctrl-Z.
bool Eof(TextFile& f);

void WriteLine(TextFile& f, std::string_view line);

// Fast paths for passes that look at few of the lines: each goes over whole lines exactly as
// ReadLine (and WriteLine) would, without handing them out, and stops at the start of the next
// line that may be of interest, or at the end of the text. It may also stop earlier, at any
// line start (a line that runs past the buffered text, an unusual line end), so a caller reads
// the line there with ReadLine, looks at it itself and calls again.
//
// Skips lines that do not begin with `first` (neither CR nor LF).
void SkipLinesNotBeginningWith(TextFile& f, char first);
// Skips lines that neither contain `text` (which holds no CR or LF) nor begin with `first`.
void SkipLinesWithoutEither(TextFile& f, std::string_view text, char first);
// Copies lines that begin with none of the (at most two) bytes of `firsts` to `out`, each
// ending in CR LF, byte for byte as WriteLine of what ReadLine gives. `firsts` holds no CR or LF.
void CopyLinesNotBeginningWith(TextFile& in, TextFile& out, std::string_view firsts);

void Close(TextFile& f);
FileError TryClose(TextFile& f);

// Renames the closed file; the file then refers to the new name. Never replaces an existing
// file (fails with EEXIST).
void Rename(TextFile& f, std::string_view newName);
// The same for the scenario itself: where it is becomes `placeAfter` together with the rename,
// and the folder is then flushed so that the move survives a power cut.
void MoveScenario(TextFile& f, std::string_view newName, ScenarioPlace placeAfter);

// Deletes the closed file.
void Delete(TextFile& f);

// True when both names exist and are the same file (FileIdentity::SameFileAs). A name that
// cannot be looked up, other than for not being there, ends the run.
bool SameFile(std::string_view a, std::string_view b);

// Where the file's own name starts in `path`: after the last folder separator.
std::size_t FileNameStart(std::string_view path);
// `path` spelled as the system opens it (on Windows, its own name without dots and spaces at the
// end), so that the rules that look at the name see what the system will.
std::string NormalizedName(std::string_view path);
// The folder that holds `name`, in a form that opens it ("." for a name without one).
std::string FolderOf(const std::string& name);

}  // namespace platform
