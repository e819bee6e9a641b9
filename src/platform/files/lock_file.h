// Where the file system refuses advisory locks (NFS without its lock daemon, say), one run per
// scenario is kept by a lock file beside it instead, made with O_EXCL as git makes its
// index.lock: it exists only while a run holds the scenario, and every end of the run removes
// it, a signal handler's included. Only a run killed outright (SIGKILL, a power cut) leaves it.
#pragma once

#include <string>

#include "platform/files/file_error.h"
#include "platform/files/system.h"

namespace platform {

// Makes the lock file `path`: no error; Exists when it exists already (another run holds the
// scenario, or one that did not end left the file); why, for another failure.
FileError TakeLockFile(System& system, const std::string& path);

// Removes the lock file this run made, if any: the run's files are where they stay. A failure
// ends the run as a run-time error; the file then stays, for the next run to report.
void ReleaseLockFile(System& system);
// The same for a signal handler: system calls only, and never a failure.
void ReleaseLockFileFromSignal();

}  // namespace platform
