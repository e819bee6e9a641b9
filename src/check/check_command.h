// fortix --check [--verbose] FILE...: reports what the game will make of each scenario's [Base]
// section, and touches no file: no backup, no lock, no temporary, nothing written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/system.h"

namespace check {

struct CheckRequest {
  bool Verbose = false;  // also list the entries in rebuild order
  std::vector<std::string> Files;
};

// The request when the arguments begin with --check (with --verbose before or after it; "--"
// ends the options), or nothing for any other command line.
std::optional<CheckRequest> CheckRequested(const std::vector<std::string>& arguments);

// Checks every file of the request, each to its end even when another cannot be read, and
// gives the exit code: 0 when every file is clean, 1 when a problem was found, or the
// run-time error number of the first file that could not be read.
int RunCheck(const CheckRequest& request, platform::System& system);

}  // namespace check
