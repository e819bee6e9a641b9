// The run: every stage once, in a fixed order, each finished before the next begins.
#pragma once

#include <string>
#include <vector>

#include "platform/files/system.h"

namespace driver {

// The whole program: starts the platform, runs the sequence, restores the terminal, prints the
// report of an abrupt end to standard error, and returns the exit code. Every file is reached
// through `system`.
int RunProgram(int argc, char** argv, platform::System& system);
int RunProgram(const std::vector<std::string>& arguments, platform::System& system);

// The sequence itself, from the glyph loads to the rewrite; ends by throwing platform::RunEnded
// or returns after a completed rewrite. The platform must be started.
void RunSequence(const std::vector<std::string>& arguments, platform::System& system);

// Program-wide state back to its start-up values (for tests that run stages in-process).
void ResetProgramState(platform::System& system);

}  // namespace driver
