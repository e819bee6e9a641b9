// Ctrl-Break. A break request (SIGINT, a console's Ctrl-C or Ctrl-Break event, or Ctrl-C read as
// a key) ends the run at the next key read or screen write with exit code 255.
#pragma once

namespace platform {

// The key a user stops a run with, as the report names it: Ctrl-C on a terminal, Ctrl-Break in a
// Windows console.
extern const char BreakKeyName[];

void InstallBreakHandler();
void RemoveBreakHandler();
void RequestBreak();  // safe in a signal handler and from another thread
bool BreakRequested();
// Ends the run when a break is pending.
void CheckBreak();

}  // namespace platform
