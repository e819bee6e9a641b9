// Golden screens: the virtual console as readable text, compared with checked-in files.
#pragma once

#include <string>

#include "platform/console/console.h"

namespace testing_support {

// A column ruler, the 25 rows between bars (every cell as its shown character, UTF-8), then a
// colour layer: per row, runs of cells written as text colour and background in hex, "x", count.
std::string DumpScreen(const platform::ConsoleState& console);

// Compares `actual` with tests/screen/golden/<name>.txt. With FORTIX_UPDATE_GOLDEN=1 in the
// environment the file is written instead; read it before keeping it.
void ExpectGoldenScreen(const std::string& name, const std::string& actual);

}  // namespace testing_support
