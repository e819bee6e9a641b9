// The command line: exactly one argument, the scenario's file name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "platform/files/file_error.h"
#include "platform/files/system.h"

namespace driver {

// The conventional flags, each the only argument: --help or -h (and /? on Windows) gives the
// usage, the keys and what happens to the files; --version or -V the version and the build
// settings. The text to
// print on standard output in place of a run, or nothing for a run. Any other argument is a
// scenario's name: "./--help" opens a file of that name.
std::optional<std::string> InformationRequested(const std::vector<std::string>& arguments);

// Clears the screen and shows the banner; then checks the arguments and the file. When the run
// goes on, run.Scenario.Name names an existing file; otherwise the usage or why the file cannot
// be opened has been shown, and the run ends with exit code 1.
[[nodiscard]] Outcome ReadCommandLine(Run& run, const std::vector<std::string>& arguments);

// The scenario's name for an argument: ".ini" is added when the file's own name (after the
// last "/") does not contain those four characters in any letter case; the folder part is never
// looked at, so that the scenario and its backup stay in the folder named.
std::string ScenarioNameFor(std::string_view argument);

// No error when a file of that name can be opened for reading as a text file, else why the open
// failed. Failures are the answer, never an error.
platform::FileError OpenError(platform::System& system, std::string_view name);

// Tells the user why the scenario `name` could not be opened with `err`: missing (and what a
// run that was stopped may have left in its place), in use by another run (which holds it under
// its backup name), a folder, or unreadable and why. The run's exit code, 1.
int SayWhyNotOpened(platform::Console& console, platform::System& system, const std::string& name,
                    const platform::FileError& err);
// A scenario, or its backup, locked by another process.
std::string InUseText(const std::string& name);
// True when another process holds the lock on the file `name`; false when it is free or absent.
bool HeldByAnother(platform::System& system, const std::string& name);

}  // namespace driver
