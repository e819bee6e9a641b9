// The shell the user types commands into, for the texts that tell what to type: a POSIX shell,
// or one of the Windows console's, whose commands, switches and exit codes differ.
#pragma once

namespace platform {

enum class Shell { Posix, Windows };

Shell UsersShell();

}  // namespace platform
