/*
 * Expands a file name pattern into the sorted names of the files it matches, each with the
 * directory part as the pattern has it. A name without wildcards, or one that matches nothing,
 * comes back alone and unchanged, so the result is never empty.
 */
#include <windows.h>

#include <algorithm>

#include "platform/console/utf16.h"
#include "platform/files/text_file.h"
#include "platform/wildcards.h"

namespace platform {

std::vector<std::string> ExpandWildcards(const std::string& name) {
  const std::size_t start = FileNameStart(name);
  if (name.find_first_of("*?", start) == std::string::npos) return {name};
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WideFromUtf8(name).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {name};
  std::vector<std::string> names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      names.push_back(name.substr(0, start) + Utf8FromWide(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // A search can succeed and still match directories only.
  if (names.empty()) return {name};
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
