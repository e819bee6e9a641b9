// The console as a log: text written while the text window is the whole screen, as UTF-8 lines.
// A row is written out once, as it stands when the cursor leaves it, so a row rewritten in place
// (a progress count) costs one line however often it changes. Streamed to standard output in
// plain mode; the part since the last clear is kept for a terminal that loses its screen on exit.
#pragma once

#include <string>

namespace platform {

// Called by the console for whole-screen output.
void TranscriptReset();
void TranscriptWrote(int row);
void TranscriptWrapped(int row);   // the row is full and the cursor goes on below it
void TranscriptLineEnd(int row);   // a line feed on the row
void TranscriptFlushRow();         // the cursor leaves the pending row some other way
void TranscriptCleared();

// Plain mode: also write each finished row to standard output. A failing write ends the run.
void StreamTranscript(bool on);
// Writes out the pending row. With `quiet`, a failing write is not reported (the run is already
// ending with a report of its own).
void FinishTranscript(bool quiet);

const std::string& TranscriptSinceClear();

// `text` on standard output as it is, outside the console; a failing write ends the run.
void WriteStandardOutput(const std::string& text);

}  // namespace platform
