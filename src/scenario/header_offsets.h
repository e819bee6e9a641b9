// Where the player pass, which reads every line anyway, saw the section headers, so that the
// later passes go straight to their header instead of reading their way there again. What is
// remembered is only good for the file as it was then: a file changed since is read from its
// first line, as if nothing had been seen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files/file_types.h"

namespace scenario {

// The player pass: starts over for the file it has just opened, notes every line it reads
// (the lines its fast path skips hold no header), and ends once the whole file is read.
void StartNotingHeaders(const platform::FileIdentity& file);
void NoteLine(platform::FileOffset at, std::string_view line);
void EndNotingHeaders();

// Opens InFile and reads it up to the first line that is the header (the header in `line`), as
// reading from the first line would; false when there is none.
bool OpenAtHeader(std::string& line, std::string_view header);

// With InFile open at the [Structures] header: at most how many lines its section holds, or 0
// when that is not known.
std::size_t StructureLinesAtMost();

void ForgetHeaders();

}  // namespace scenario
