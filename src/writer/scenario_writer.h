// The rewrite: the new scenario under its own name, copied from the backup,
// with a comment banner on top and the [Base] section replaced by the rows
// marked for rebuild.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scenario/scenario.h"

namespace writer {

// "; !" starts every banner line; such lines before the old [Base] header are
// an earlier run's banner and are dropped.
inline constexpr std::string_view BannerMark = "; !";

// True for the old section's header: the line begins with "[Base]" in any case,
// as for every section header; a line that only mentions the section is copied.
bool IsOldBaseHeader(std::string_view line);

// Writes the new scenario from the backup, its banner naming `homePage` (or no
// banner at all) and its [Base] section made of the rows marked for rebuild,
// each under its place in scenario.Order; gives the bytes written. Prints
// nothing: what the run says about it is the caller's.
std::int64_t WriteScenario(scenario::Scenario &scenario,
                           std::string_view homePage, bool banner = true);

// What WriteScenario would write with the marks as they stand, found by the
// same steps without writing: the banner's size and the bytes from the file's
// start, as far as `headBytes` past the banner. Reading and the new section
// stop there, so a large scenario costs no more than a small one; Bytes is then
// only a lower bound.
struct RewriteMeasure {
  std::string Head; // the banner, then at most headBytes bytes
  std::int64_t BannerBytes = 0;
  std::int64_t Bytes = 0; // of the whole rewrite, when Complete
  bool Complete = false;
  // scenario.Order.Revision() as it was measured: a measure taken with the same
  // order still holds for the same backup.
  std::uint64_t OrderRevision = 0;
};
RewriteMeasure MeasureScenario(scenario::Scenario &scenario,
                               std::string_view homePage,
                               std::size_t headBytes);

} // namespace writer
