// How the handlers of a closing console and of a crash put the Windows console back when they
// cannot wait for the back end's own Stop: set by the console back end once it has changed the
// console, cleared when it has put it back. Called on another thread than the program's.
#pragma once

namespace platform {

void SetConsoleRestore(void (*restore)());
void ClearConsoleRestore();

}  // namespace platform
