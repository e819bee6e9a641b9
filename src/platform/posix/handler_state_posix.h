// The POSIX half of what the signal handlers must reach (platform/handler_state.h says why it is
// global): how to put the terminal back, the handler's own stack, and the handlers they
// displaced, which are the process's, not a run's, and go back when the handlers go.
#pragma once

#include <signal.h>
#include <termios.h>

#include <csignal>
#include <cstddef>

namespace platform {

struct PosixHandlerState {
  // How the handler puts the terminal back. Two slots: a change is made in the slot not in use
  // and then published, so that a handler that interrupts it still sees the previous one whole.
  struct TerminalRestore {
    int ModeFd;
    termios Mode;
    int OutFd;
    char Bytes[1024];
    std::size_t Size;
  };
  TerminalRestore Restores[2];
  volatile std::sig_atomic_t RestoreSlot;  // 1 + the slot in use; 0: nothing to restore

  // A crash from a stack overflow needs a stack of its own for the handler.
  alignas(16) char AlternateStack[64 * 1024];

  // The fatal-signal handlers: what each signal did before them.
  struct Handled {
    int Signal;
    struct sigaction Previous;
    bool Ours;  // false when it was ignored and stays so
  };
  Handled Signals[128];
  std::size_t SignalCount;
  struct sigaction PreviousFileSize;
  bool FatalInstalled;
  volatile std::sig_atomic_t HangUpHandled;
  // The run is over: a handler still in place does what the default action would.
  volatile std::sig_atomic_t StoodDown;

  // The break handler: what SIGINT did before it.
  struct sigaction PreviousInterrupt;
  bool BreakInstalled;
};

extern constinit PosixHandlerState posixHandlerState;

}  // namespace platform
