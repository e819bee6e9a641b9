/*
 * Decodes UTF-8 by lead byte, then continuation bytes, with one validity check at the end, and
 * encodes code points as UTF-16.
 */
#include "platform/console/utf8.h"

namespace platform {

// `at` must be below the text's size.
char32_t NextUtf8(std::string_view text, std::size_t& at) {
  const auto byte = static_cast<unsigned char>(text[at++]);
  int more = 0;
  char32_t c = 0, least = 0;
  if (byte < 0x80) return byte;
  if (byte >= 0xC2 && byte <= 0xDF) {
    more = 1, c = byte & 0x1F, least = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    more = 2, c = byte & 0x0F, least = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    more = 3, c = byte & 0x07, least = 0x10000;
  } else {
    return 0xFFFD;
  }
  for (; more > 0 && at < text.size(); --more, ++at) {
    const auto next = static_cast<unsigned char>(text[at]);
    if ((next & 0xC0) != 0x80) break;
    c = (c << 6) | (next & 0x3F);
  }
  // `least` catches overlong forms: E0 80 80 decodes to 0, below 0x800.
  return more > 0 || c < least || c > 0x10FFFF ? 0xFFFD : c;
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
    return;
  }
  // U+1F600 leaves 0xF600: the top bits 0x3D give D83D, the low bits 0x200 give DE00.
  c -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (c >> 10));
  out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

}  // namespace platform
