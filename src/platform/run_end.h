// Ending the run. Every way a run ends — an expected stop, a failed file or console operation,
// Ctrl-Break — is one exception that unwinds to the program entry, so the terminal can be put
// back on the way out and tests can run a stage in-process and see how it ended.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct RunEnded {
  int ExitCode;
  std::string Report;  // for standard error once the screen is restored; empty on planned stops
};

// What was being done when an operation failed; picks the error number when errno alone
// does not (an I/O error is a read error on a read and a write error on a write).
enum class FileOp {
  OpenRead,
  OpenWrite,
  Read,
  Write,
  Flush,
  Close,
  Rename,
  Delete,
  ConsoleWrite,
  KeyRead,
};

// An expected stop: the program has printed what it has to say.
[[noreturn]] void EndRun(int exitCode);

// A failed operation: ends the run with the DOS-style error number as exit code.
[[noreturn]] void RunTimeError(int errnoValue, FileOp op, std::string_view fileName);

// Ctrl-Break: exit code 255, nothing restored.
[[noreturn]] void BreakRun();

// The DOS-style number for an errno: 2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 100 disk read error, 101 disk write error, ...
int ErrorNumber(int errnoValue, FileOp op);

// The report's last line: where the user's scenario is now. Set by the driver as the files
// move; empty while nothing has been touched.
void SetScenarioWhereabouts(std::string text);
const std::string& ScenarioWhereabouts();
// The same text, readable from a signal handler; during a change it still gives the old one.
const char* ScenarioWhereaboutsForSignal();

}  // namespace platform
