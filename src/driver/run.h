// The run: every stage once, in a fixed order, each finished before the next begins.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/files/system.h"
#include "platform/run_guard.h"
#include "scenario/scenario.h"
#include "screen/list_lines.h"

namespace driver {

// Everything one run has: the console it shows itself on, the system its files are made through,
// the scenario's names and files, what the passes found, and the list. Made by RunProgram and
// handed to each stage; a test makes a new one for each run.
struct Run {
  Run(platform::Console& console, platform::System& system) : Console(console), System(system) {}

  platform::Console& Console;
  platform::System& System;
  scenario::Scenario Scenario;
  screen::ListState List{Scenario};
};

// How a stage ended: nothing while the run goes on, else the exit code the run ends with, the
// stage having said why. A failed operation is no outcome: it throws platform::RunEnded.
using Outcome = std::optional<int>;

// The whole program: the guard of its end first, then the console; runs the sequence, settles
// the files, restores the terminal, prints the report of an abrupt end to standard error, and
// returns the exit code. Every file is reached through `system`.
int RunProgram(int argc, char** argv, platform::System& system);
int RunProgram(const std::vector<std::string>& arguments, platform::System& system);

// The sequence itself, from the glyph loads to the rewrite: the exit code, 0 after a completed
// rewrite and 1 when nothing was written; a failed operation throws platform::RunEnded. The
// platform must be started.
int RunSequence(Run& run, const std::vector<std::string>& arguments);

// How a run ended: its exit code, and the report of an abrupt end for standard error (empty when
// the run's own words told how it ended).
struct RunEnd {
  int ExitCode = 0;
  std::string Report;
};

// The sequence and the end of its files: however it ends (a failed operation, Ctrl-Break, memory
// run out), `guard` then settles the files, and the report says where they are after that.
// What RunProgram does between the console's start and its stop; tests make whole runs with it.
RunEnd RunToTheEnd(Run& run, platform::RunGuard& guard, const std::vector<std::string>& arguments);

}  // namespace driver
