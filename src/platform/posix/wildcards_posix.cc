#include "platform/wildcards.h"

namespace platform {

// The shell has done it: a name that still holds a wildcard was quoted to mean itself.
std::vector<std::string> ExpandWildcards(const std::string& name) { return {name}; }

}  // namespace platform
