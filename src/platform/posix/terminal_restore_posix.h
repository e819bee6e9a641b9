// How the fatal-signal handler puts a POSIX terminal back: set by the back end that changed
// the terminal (the curses back end, or plain mode reading keys from a terminal).
#pragma once

#include <termios.h>

#include <string_view>

namespace platform {

// How the handler puts the terminal back: terminal mode `mode` on `modeFd`, then `bytes` (at
// most 1023 are kept) written to `outFd`. Set by the terminal back end once it has changed the
// terminal; a handler that interrupts a change still sees the previous setting whole.
void SetTerminalRestore(int modeFd, const termios& mode, int outFd, std::string_view bytes);
// The terminal is back as it was: the handler leaves it alone.
void ClearTerminalRestore();

}  // namespace platform
