// The rewrite: the new scenario under its own name, copied from the backup, with a comment
// banner on top and the [Base] section replaced by the rows marked for rebuild.
#pragma once

#include <cstdint>
#include <string_view>

#include "scenario/scenario.h"

namespace writer {

// "; !" starts every banner line; such lines before the old [Base] header are an earlier run's
// banner and are dropped.
inline constexpr std::string_view BannerMark = "; !";

// True for the old section's header: the line begins with "[Base]" in any case, as for every
// section header; a line that only mentions the section is copied.
bool IsOldBaseHeader(std::string_view line);

// Writes the new scenario from the backup, its banner naming `homePage` and its [Base] section
// made of the rows marked for rebuild, each under its place in scenario.Order. Prints nothing:
// what the run says about it is the caller's.
void WriteScenario(scenario::Scenario& scenario, std::string_view homePage);

}  // namespace writer
