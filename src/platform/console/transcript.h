// The console as a log: text written while the text window is the whole screen, as UTF-8 lines.
// A row is written out once, as it stands when the cursor leaves it, so a row rewritten in place
// (a progress count) costs one line however often it changes. Streamed to standard output in
// plain mode; the part since the last clear is kept for a terminal that loses its screen on exit.
#pragma once

#include <string>

namespace platform {

struct ConsoleState;

class Transcript {
 public:
  // Of the console `console`, which it reads the rows from.
  explicit Transcript(const ConsoleState& console) : console_(console) {}

  // Called by the console for whole-screen output.
  void Reset();
  void Wrote(int row);
  void Wrapped(int row);  // the row is full and the cursor goes on below it
  void LineEnd(int row);  // a line feed on the row
  void FlushRow();        // the cursor leaves the pending row some other way
  void Cleared();

  // Plain mode: also write each finished row to standard output. A failing write ends the run.
  void Stream(bool on) { streaming_ = on; }
  // Writes out the pending row. With `quiet`, a failing write is not reported (the run is
  // already ending with a report of its own).
  void Finish(bool quiet);

  const std::string& SinceClear() const { return sinceClear_; }

 private:
  void WriteOut(const std::string& text);
  void Emit(int row, bool newline);

  const ConsoleState& console_;
  int pendingRow_ = 0;  // 0: nothing written since the cursor came to its row
  bool streaming_ = false;
  std::string sinceClear_;
  std::string line_;  // kept for its room: a row is built in it for every line written
};

// `text` on standard output as it is, outside the console; a failing write ends the run.
void WriteStandardOutput(const std::string& text);
// The same for a report whose lines end in LF, which reaches a file or a pipe with the system's
// own line ends (WriteTextTo), so that it reads as any text file there.
void WriteStandardOutputText(const std::string& text);

}  // namespace platform
