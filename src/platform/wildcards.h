// Names with the wildcards * and ? on the command line. A POSIX shell has expanded them before
// the program starts; the Windows console's shells leave that to the program.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The files that `name` stands for, in order: on Windows the files (not folders) that match its
// wildcards, in its folder; otherwise, or when nothing matches, the name itself.
std::vector<std::string> ExpandWildcards(const std::string& name);

}  // namespace platform
