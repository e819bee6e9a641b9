// A file's name as the messages show it. A name may hold any byte but "/" and NUL: shown raw,
// an escape sequence in it would drive the terminal (set its title, clear the screen) and a line
// feed would forge a line of the report.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `name` with its control characters escaped (\e, \n, \r, \t, and \xHH for the others, C1
// controls and the bidirectional marks and embeddings included, byte by byte) and each byte that
// is not part of valid UTF-8 as \xHH. A name that is plain text comes back unchanged.
std::string ShownName(std::string_view name);

}  // namespace platform
