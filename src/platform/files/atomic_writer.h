// Writes a DOS-style text file whole or not at all. The new file is written under a temporary
// name in the same folder and appears under its own name only when complete: Close flushes it
// to the disk and renames it into place, never replacing a file that exists under the name
// meanwhile, and flushes the folder. Every line written ends in CR LF. Every failure ends the
// run as a run-time error, except in TryClose, which returns why instead; a file not placed is
// given up, its temporary removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/early_flush.h"
#include "platform/files/file_error.h"
#include "platform/files/file_types.h"
#include "platform/files/held_file.h"
#include "platform/files/raw_buffer.h"
#include "platform/files/system.h"
#include "platform/run_end.h"

namespace platform {

class LineReader;

// Size of the output buffer, and the least length written straight from where it stands rather
// than through the buffer is an eighth of it. A line may be longer. The new file of a small
// source gets a buffer sized by the source.
inline constexpr std::size_t TextOutputBufferSize = std::size_t{1} << 20;

class AtomicWriter {
 public:
  AtomicWriter() = default;
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;
  // An output not placed by Close is given up.
  ~AtomicWriter() { Discard(); }

  // Binds the writer to the name the file is to have; opens nothing. Only while closed.
  void Bind(System& system, std::string_view name);
  const std::string& Name() const { return name_; }

  // Creates the temporary. Made from `source` (open for reading), the new file gets the
  // source's permission bits and, where the process may give them, its owner and group; it is
  // placed only while a held source is unchanged (HeldFile::RequireUnchanged). `placed` is
  // where the scenario is once it is in place: the place changes with the rename, not a moment
  // later.
  void Open(const LineReader* source = nullptr, ScenarioPlace placed = ScenarioPlace::Unknown);
  bool IsOpen() const { return !tempName_.empty(); }

  void WriteLine(std::string_view line);
  // Bytes written since Open, line ends included, whether or not they have reached the file.
  std::int64_t Written() const { return static_cast<std::int64_t>(flushed_ + pos_); }

  // Places the file: flushed, renamed into place, its folder flushed.
  void Close();
  FileError TryClose();

  // Gives up an output that is not placed: its temporary goes, the name stays untouched.
  // Nothing when there is none.
  void Discard();

 private:
  friend class LineReader;

  [[noreturn]] void Fail(int err, FileOp op);
  void RequireOutput();
  int WriteOut(const char* p, std::size_t n);
  void StartWriteBack(std::size_t written);
  void WriteBytes(const char* p, std::size_t n);
  void WriteOutWholePages();
  void MakeRoom(std::size_t n);
  int Commit(FileOp& op);

  System* system_ = nullptr;
  std::string name_;
  std::string tempName_;  // while open: where the file is written
  FileHandle handle_;
  RawBuffer buffer_;
  std::size_t pos_ = 0;               // bytes buffered
  std::uint64_t flushed_ = 0;         // bytes handed to the system since Open
  const HeldFile* source_ = nullptr;  // the held file it is made from, checked before placing
  ScenarioPlace placeWhenPlaced_ = ScenarioPlace::Unknown;  // Unknown: no scenario
  EarlyFlush earlyFlush_;
  std::size_t unflushed_ = 0;  // written since the last early flush
  bool copyRuns_ = false;      // long runs too go through the buffer
};

}  // namespace platform
