/*
 * Reports the user's shell as the Windows kind unconditionally, with no run-time detection.
 */
#include "platform/shell.h"

namespace platform {

Shell UsersShell() { return Shell::Windows; }

}  // namespace platform
