/*
 * Decides from facts already gathered whether the console would vanish with the program.
 */
#include "platform/console/console_wait.h"

namespace platform {

bool ShouldWaitBeforeClosing(const ConsoleFacts& facts) {
  return facts.StreamsAreConsole && facts.ConsoleProcesses == 1 && facts.ParentFound &&
         !facts.ParentName.empty();
}

}  // namespace platform
