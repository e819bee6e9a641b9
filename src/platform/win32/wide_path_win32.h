// Names as the Windows calls of the file layer get them.
#pragma once

#include <string>

namespace platform::sys {

// `path` (UTF-8) resolved to a full path in UTF-16; in the "\\?\" form, which lifts the limit
// of 260 characters, whenever the full path is long.
std::wstring WidePath(const char* path);

}  // namespace platform::sys
