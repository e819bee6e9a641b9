/*
 * Answers which shell the user has with a constant, consulting no environment.
 */
#include "platform/shell.h"

namespace platform {

Shell UsersShell() { return Shell::Posix; }

}  // namespace platform
