// Signals that end the run at once: SIGTERM, SIGHUP, SIGQUIT and the crash signals. Unlike
// Ctrl-Break these cannot wait for the next key read, so their handler does the little that
// must be done with async-signal-safe calls only: it puts the terminal back, removes the
// temporary file of an unfinished rewrite, says on standard error where the user's scenario is,
// and then lets the signal end the process as it would have without the handler.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform {

// Installs the handlers; a signal that is ignored (nohup) stays ignored. Idempotent.
void InstallFatalSignalHandlers();
// Puts the previous handlers back.
void RemoveFatalSignalHandlers();

// How the handler puts the terminal back: terminal mode `mode` on `modeFd`, then `bytes` (at
// most 1023 are kept) written to `outFd`. Set by the terminal back end once it has changed the
// terminal; a handler that interrupts a change still sees the previous setting whole.
void SetTerminalRestore(int modeFd, const termios& mode, int outFd, std::string_view bytes);
// The terminal is back as it was: the handler leaves it alone.
void ClearTerminalRestore();

// The text the handler writes: "Fortix: stopped by SIGTERM." and so on, with a line end.
// Exposed for tests.
const char* FatalSignalMessage(int signal);

}  // namespace platform
