/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call measures, the second fills a
 * string of that size.
 */
#include <windows.h>

#include "platform/utf16.h"

namespace platform {

std::wstring WideFromUtf8(std::string_view text) {
  // The system call fails on a length of zero.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int need = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(need), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), need);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // With an explicit size no terminator is counted: the single unit U+20AC needs 3 bytes.
  const int need = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(need), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), need, nullptr, nullptr);
  return narrow;
}

}  // namespace platform
