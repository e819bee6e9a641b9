// A console window that Windows opened for Fortix alone (a double-click in Explorer, a scenario
// dropped on fortix.exe, "Open with") closes the moment Fortix ends, taking the farewell or the
// error with it. Such a run ends by waiting for a key.
#pragma once

#include <string>

namespace platform {

// What the platform found out at start about the console and the process that started Fortix.
struct ConsoleFacts {
  bool StreamsAreConsole = false;  // standard input and output are the console, not redirected
  int ConsoleProcesses = 0;        // processes attached to the console, Fortix included
  bool ParentFound = false;        // the process that started Fortix is still running
  std::string ParentName;          // its executable's file name, as the system gives it
};

// True when the console is Fortix's alone and a Windows program opened it: no shell shares it,
// the streams are not redirected, and the starter is a running Windows process. Under wine
// started from a Unix shell or a tmux pane the console holds Fortix alone too, but no Windows
// process started it.
bool ShouldWaitBeforeClosing(const ConsoleFacts& facts);

// Windows only: the facts of this process, and the wait itself: "Press any key to close this
// window", then a key.
ConsoleFacts GatherConsoleFacts();
void WaitBeforeClosing();

}  // namespace platform
