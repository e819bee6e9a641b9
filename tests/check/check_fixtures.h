// The scenarios the check's tests are made of, and the report as a test reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "test_support.h"

namespace check_fixtures {

// GoodGuy plays; BadGuy's WEAP stands on cell 500 (row 7, column 52: coordinate 117453824) and
// its GUN on cell 65 ([01,01], coordinate 16777472); the player's FACT on cell 1234 ([18,19]). A
// Production trigger starts BadGuy's rebuilding.
extern const std::string Basic, Structures, Triggers;

// A scenario of exactly `size` bytes: `head`, then filler lines in a section of their own, the
// last of them a comment.
std::string OfSize(const std::string& head, std::size_t size,
                   const std::string& filler = "[Terrain]");

// Basic, 40 structures of BadGuy with the keys 000 to 039 on lines 5 to 44, and Triggers: the
// game has room for all of them after a text of at most 131,067 - 40 * 4 = 130,907 bytes.
std::string FortyStructures();

// A count of bytes as the reports write it: 131,071.
std::string Commas(std::int64_t n);

// The run's standard output with LF line ends, checking that the Windows build wrote CR LF on
// its pipe and the others LF alone.
std::string Report(const testing_support::RunResult& run);

}  // namespace check_fixtures
