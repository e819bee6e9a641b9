#include "platform/console/shown_name.h"

#include <cstddef>
#include <cstdint>

namespace platform {
namespace {

// Two lower-case digits, high half first: 0x9B becomes \x9b.
void AppendHex(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

// The length of the valid UTF-8 sequence at p[0, n), or 0: no overlong forms, no surrogates,
// nothing past U+10FFFF.
std::size_t Utf8Length(const unsigned char* p, std::size_t n) {
  const unsigned char lead = p[0];
  std::size_t length = 0;
  std::uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  // Checked before the continuation bytes are read, so a sequence cut off by the end of the name
  // is never read past it.
  if (n < length) return 0;
  // Keeps the payload bits of the lead byte: five for length 2, four for 3, three for 4. C3 A9
  // gives 3, then (3 << 6) | 0x29 = 0xE9.
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (p[i] & 0x3F);
  }
  // An overlong form decodes below the lowest code of its length: E0 80 80 gives 0, under 0x800.
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// The marks and embeddings that reorder text as a terminal shows it: U+200E and U+200F, U+202A
// to U+202E, U+2066 to U+2069. A name holding one could show as another.
bool Bidirectional(const unsigned char* p, std::size_t length) {
  if (length != 3 || p[0] != 0xE2) return false;
  if (p[1] == 0x80) return p[2] == 0x8E || p[2] == 0x8F || (p[2] >= 0xAA && p[2] <= 0xAE);
  return p[1] == 0x81 && p[2] >= 0xA6 && p[2] <= 0xA9;
}

}  // namespace

std::string ShownName(std::string_view name) {
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  const std::size_t n = name.size();
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      switch (c) {
        case 0x1B: out += "\\e"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: AppendHex(out, c); break;
      }
      ++i;
      continue;
    }
    const std::size_t length = Utf8Length(p + i, n - i);
    // U+0080 to U+009F, C2 80 to C2 9F: the 8-bit controls, CSI among them.
    const bool control =
        (length == 2 && c == 0xC2 && p[i + 1] < 0xA0) || Bidirectional(p + i, length);
    if (length == 0 || control) {
      for (std::size_t k = 0; k < (length == 0 ? 1 : length); ++k) AppendHex(out, p[i + k]);
      i += length == 0 ? 1 : length;
      continue;
    }
    out.append(name.data() + i, length);
    i += length;
  }
  return out;
}

}  // namespace platform
