/*
 * Turns screen rows into log lines. Wrote only marks a row as pending; Emit reads its cells from
 * the console when the cursor leaves it, so the last contents count. Lines gather in sinceClear_
 * and, while streaming, also go to standard output.
 */
#include "platform/console/transcript.h"

#include "platform/console/codepage.h"
#include "platform/console/console.h"
#include "platform/files/write_all.h"
#include "platform/run_end.h"

namespace platform {

void Transcript::WriteOut(const std::string& text) {
  if (int err = WriteAllTo(StandardOutput(), text); err != 0) {
    streaming_ = false;  // the report must not try the same stream again
    RunTimeError(err, FileOp::ConsoleWrite, "standard output");
  }
}

void Transcript::Emit(int row, bool newline) {
  line_.clear();
  int last = ScreenColumns;
  // Trailing blanks go only when the line ends here: a row holding just "ab" brings last down to
  // 2. A wrapped row keeps them, since its text runs on.
  if (newline)
    while (last > 0 && ShownCharacter(console_, console_.At(last, row).Ch) == U' ') --last;
  for (int x = 1; x <= last; ++x)
    AppendUtf8(line_, ShownCharacter(console_, console_.At(x, row).Ch));
  if (newline) line_ += '\n';
  sinceClear_ += line_;
  if (streaming_) WriteOut(line_);
}

void Transcript::Reset() {
  pendingRow_ = 0;
  sinceClear_.clear();
}

void Transcript::Wrote(int row) {
  if (pendingRow_ != 0 && pendingRow_ != row) FlushRow();
  pendingRow_ = row;
}

void Transcript::Wrapped(int row) {
  Emit(row, false);
  pendingRow_ = 0;
}

void Transcript::LineEnd(int row) {
  if (pendingRow_ != 0 && pendingRow_ != row) FlushRow();
  if (pendingRow_ == row) {
    // Reset before Emit, which can throw on a failed write, so a later Finish does not emit the
    // row twice.
    pendingRow_ = 0;
    Emit(row, true);
    return;
  }
  sinceClear_ += '\n';
  if (streaming_) WriteOut("\n");
}

void Transcript::FlushRow() {
  if (pendingRow_ == 0) return;
  int row = pendingRow_;
  pendingRow_ = 0;
  Emit(row, true);
}

void Transcript::Cleared() {
  // Flushed first so that a streamed log still gets the pending row before sinceClear_ drops it.
  FlushRow();
  sinceClear_.clear();
}

void Transcript::Finish(bool quiet) {
  try {
    FlushRow();
  } catch (const RunEnded&) {
    if (!quiet) throw;
  }
}

void WriteStandardOutput(const std::string& text) {
  if (int err = WriteAllTo(StandardOutput(), text); err != 0)
    RunTimeError(err, FileOp::ConsoleWrite, "standard output");
}

void WriteStandardOutputText(const std::string& text) {
  if (int err = WriteTextTo(StandardOutput(), text); err != 0)
    RunTimeError(err, FileOp::ConsoleWrite, "standard output");
}

}  // namespace platform
