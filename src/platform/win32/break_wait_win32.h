// How the key waits on Windows see a break request from the console's control handler, which
// runs on a thread of its own: none may miss one that comes just before the wait begins.
#pragma once

#include <windows.h>

namespace platform {

// Set by the control handler on a break request: waited on together with the console's input.
// Made when the break handler is installed.
HANDLE BreakEvent();

// ReadFile for a key read from a pipe or a file, which a break ends. A break request already
// made is not read past (ERROR_OPERATION_ABORTED, and nothing read); one made during the read
// cancels it, however soon after the check it comes.
BOOL ReadBreakably(HANDLE input, void* buffer, DWORD size, DWORD* got);

// What the control handler does on Ctrl-C or Ctrl-Break; tests call it from a thread.
void RaiseBreakFromConsole();

}  // namespace platform
