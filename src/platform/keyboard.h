// Ctrl-Break. A break request (SIGINT, a console's Ctrl-C or Ctrl-Break event, or Ctrl-C read as
// a key) ends the run at the next key read or screen write with exit code 255.
#pragma once

namespace platform {

void InstallBreakHandler();
void RemoveBreakHandler();
void RequestBreak();  // safe in a signal handler and from another thread
bool BreakRequested();
void ClearBreak();  // tests
// Ends the run when a break is pending.
void CheckBreak();

}  // namespace platform
