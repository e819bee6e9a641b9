// One run per scenario is kept by a lock file beside it, made with O_EXCL as git makes its
// index.lock, besides the advisory lock on the scenario itself: it exists only while a run holds
// the scenario, and every end of the run removes it, a handler's included. Only a run killed
// outright (SIGKILL, a power cut) leaves it, and with it the mark of what that run had moved:
// the file is named after the backup, which scenarios of other names may share, and holds the
// name of the scenario whose run made it.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/file_error.h"
#include "platform/files/system.h"

namespace platform {

// Makes the lock file `path`, holding `scenario` (the scenario's own name): no error; Exists
// when it exists already (another run holds the scenario, or one that did not end left the
// file); NameTooLong, before anything is made, when the file system would not take the name;
// why the file could not be made, for another failure. A failed write of what it holds ends the
// run as a run-time error, the file removed again.
FileError TakeLockFile(System& system, const std::string& path, std::string_view scenario);

// The scenario's own name that the lock file `path` holds; empty when it holds none or cannot
// be read (a failure here is no error: the file only says more).
std::string LockFileScenario(System& system, const std::string& path);

// Removes the lock file this run made, if any, through `system`, allocating nothing, so that a
// handler can call it too: 0, or the errno of the delete that failed (the file then stays, for
// the next run to report). Only once the run's files are where they stay.
int ReleaseLockFile(System& system);

}  // namespace platform
