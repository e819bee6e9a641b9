#include "platform/console/transcript.h"

#include "platform/console/codepage.h"
#include "platform/console/console.h"
#include "platform/files/write_all.h"
#include "platform/run_end.h"

namespace platform {
namespace {

int pendingRow = 0;  // 0: nothing written since the cursor came to its row
bool streaming = false;
std::string sinceClear;
std::string line;

void WriteOut(const std::string& text) {
  if (int err = WriteAllTo(StandardOutput(), text); err != 0) {
    streaming = false;  // the report must not try the same stream again
    RunTimeError(err, FileOp::ConsoleWrite, "standard output");
  }
}

void Emit(int row, bool newline) {
  const ConsoleState& console = Console();
  line.clear();
  int last = ScreenColumns;
  if (newline)
    while (last > 0 && ShownCharacter(console, console.At(last, row).Ch) == U' ') --last;
  for (int x = 1; x <= last; ++x) AppendUtf8(line, ShownCharacter(console, console.At(x, row).Ch));
  if (newline) line += '\n';
  sinceClear += line;
  if (streaming) WriteOut(line);
}

}  // namespace

void TranscriptReset() {
  pendingRow = 0;
  sinceClear.clear();
}

void TranscriptWrote(int row) {
  if (pendingRow != 0 && pendingRow != row) TranscriptFlushRow();
  pendingRow = row;
}

void TranscriptWrapped(int row) {
  Emit(row, false);
  pendingRow = 0;
}

void TranscriptLineEnd(int row) {
  if (pendingRow != 0 && pendingRow != row) TranscriptFlushRow();
  if (pendingRow == row) {
    pendingRow = 0;
    Emit(row, true);
    return;
  }
  sinceClear += '\n';
  if (streaming) WriteOut("\n");
}

void TranscriptFlushRow() {
  if (pendingRow == 0) return;
  int row = pendingRow;
  pendingRow = 0;
  Emit(row, true);
}

void TranscriptCleared() {
  TranscriptFlushRow();
  sinceClear.clear();
}

void StreamTranscript(bool on) { streaming = on; }

void FinishTranscript(bool quiet) {
  try {
    TranscriptFlushRow();
  } catch (const RunEnded&) {
    if (!quiet) throw;
  }
}

const std::string& TranscriptSinceClear() { return sinceClear; }

void WriteStandardOutput(const std::string& text) { WriteOut(text); }

}  // namespace platform
