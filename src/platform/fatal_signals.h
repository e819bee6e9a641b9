// What would end the process from outside: signals on POSIX, the console's close and shutdown
// events and unhandled exceptions on Windows. Unlike Ctrl-Break these cannot wait for the next
// key read, so their handler does the little that must be done at once: it settles the run's
// files as every end does (SettleRunFiles: the temporary goes, the scenario and an older backup
// go back, after a crash too), puts the terminal back, says on standard error where the user's
// files are, and then ends the process as it would have ended without the handler. SIGXFSZ is
// ignored instead, so that a write past the file-size limit fails like a write to a full disk.
#pragma once

#include "platform/hold_signals.h"

namespace platform {

// Installs the handlers; a signal that is ignored (nohup) stays ignored. Idempotent.
void InstallFatalSignalHandlers();
// Puts the previous handlers back.
void RemoveFatalSignalHandlers();
// The run is over and the process ends next: from now on a signal ends it as it would have
// without the handlers, at the cost of a call only where the previous action was the process's
// own rather than the default (which one call per signal would put back). Installing again
// starts afresh; RemoveFatalSignalHandlers still puts everything back.
void StandDownFatalSignalHandlers();

// The text the handler writes: "Fortix: stopped by SIGTERM." and so on, with a line end.
// Exposed for tests.
const char* FatalSignalMessage(int signal);

// Ends the process as a handler does (the files settled, the terminal put back, `message` and
// where the files are said on standard error), with `exitCode`, from the program's own thread
// where no exception can be thrown: it allocates nothing.
[[noreturn]] void EndAsAHandlerDoes(const char* message, int exitCode);

// The terminal has gone away, found by a read that fails or ends: the run ends exactly as the
// hang-up signal ends it, whichever of the two comes first. Returns only when the hang-up
// signal is ignored (nohup); the caller then goes on as after Esc.
void HangUp();

}  // namespace platform
