// The Windows half of what the handlers that end a run from outside must reach
// (platform/handler_state.h says why it is global): the console's control handler and the
// crash handlers run on a thread of their own or at a crash, and find here the lock that holds
// them back, how to put the console back, the break's event, and the handlers they displaced.
#pragma once

#include <windows.h>

#include <atomic>
#include <csignal>
#include <exception>
#include <mutex>

#include "platform/console/console_hand_over.h"

namespace platform {

struct Win32HandlerState {
  // Held while the program moves the scenario: a handler waits for the move to be whole.
  std::recursive_mutex Moving;
  // Every use of the console, by the program's thread or by a handler ending the run.
  ConsoleHandOver HandOver;
  // How a handler puts the console back; set while the back end has changed it.
  std::atomic<void (*)()> ConsoleRestore{nullptr};

  // The break: set by the control handler, and waited on beside the console's input.
  // Auto-reset: a wait that it wakes consumes it, and finds the break request itself.
  HANDLE BreakEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // The program's thread, whose blocking read the handler cancels; and true while it may be
  // inside that read.
  HANDLE MainThread = nullptr;
  std::atomic<bool> Reading{false};
  bool BreakInstalled = false;

  // The fatal handlers, and what they displaced.
  bool FatalInstalled = false;
  LPTOP_LEVEL_EXCEPTION_FILTER PreviousFilter = nullptr;
  void (*PreviousAbort)(int) = SIG_DFL;
  std::terminate_handler PreviousTerminate = nullptr;
};

extern Win32HandlerState win32HandlerState;

}  // namespace platform
