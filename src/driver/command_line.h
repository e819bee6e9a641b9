// The command line: exactly one argument, the scenario's file name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace driver {

// Clears the screen and shows the banner; then checks the arguments and the file. On return
// scenario::ScenarioName names an existing file; otherwise the run has ended (exit code 1).
void ReadCommandLine(const std::vector<std::string>& arguments);

// True when a file of that name can be opened for reading as a text file. Failures are the
// answer, never an error.
bool FileExists(std::string_view name);

}  // namespace driver
