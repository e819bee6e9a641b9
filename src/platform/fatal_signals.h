// Signals that would end the process. Unlike Ctrl-Break these cannot wait for the next key read,
// so their handler does the little that must be done with async-signal-safe calls only: it
// removes the temporary file of an unfinished rewrite, puts a scenario that is only under its
// backup name back under its own (for a request to stop, not for a crash), puts the terminal
// back, says on standard error where the user's scenario is, and then lets the signal end the process
// as it would have without the handler. SIGXFSZ is ignored instead, so that a write past the
// file-size limit fails like a write to a full disk.
#pragma once

#include <termios.h>

#include <string_view>

#include "platform/hold_signals.h"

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

// The terminal has gone away, found by a read that fails or ends: the run ends exactly as the
// hang-up signal ends it, whichever of the two comes first. Returns only when the hang-up
// signal is ignored (nohup); the caller then goes on as after Esc.
void HangUp();

}  // namespace platform
