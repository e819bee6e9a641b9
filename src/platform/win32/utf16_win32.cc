#include "platform/console/utf16.h"
#include "platform/console/wtf8.h"

namespace platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16");

// WTF-8, not the system's UTF-8 conversion: that turns an unpaired surrogate, which a file name
// may hold, into U+FFFD, and the name would no longer name the file.
std::wstring WideFromUtf8(std::string_view text) {
  const std::u16string wide = Utf16FromWtf8(text);
  return {wide.begin(), wide.end()};
}

std::string Utf8FromWide(std::wstring_view text) {
  return Wtf8FromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

}  // namespace platform
