/*
 * Converts between UTF-16 and WTF-8 so that any UTF-16 text, unpaired surrogates included, comes
 * back the same after both conversions. Each direction decodes one code point at a time and hands
 * it to the Append overload for its output. Bytes that form no valid sequence become U+FFFD and
 * decoding goes on.
 */
#include "platform/wtf8.h"

namespace platform {
namespace {

bool IsLead(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsTrail(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {  // an unpaired surrogate too
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void Append(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // The 20 bits left are split over two units: U+1F600 leaves 0xF600, which gives 0xD83D and
    // 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

std::string Wtf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A lead at the very end, or one without a trail after it, falls through and is written alone
    // as three bytes.
    if (IsLead(unit) && i + 1 < text.size() && IsTrail(text[i + 1])) {
      Append(out,
             0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      Append(out, unit);
    }
  }
  return out;
}

std::u16string Utf16FromWtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    int more = 0;
    char32_t c = 0, least = 0;
    if (byte < 0x80) {
      c = byte;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      // `least` is the smallest value that needs this many bytes; a smaller result is an overlong
      // form, such as E0 80 80 for 0.
      more = 1, c = byte & 0x1F, least = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      more = 2, c = byte & 0x0F, least = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      more = 3, c = byte & 0x07, least = 0x10000;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    for (; more > 0 && end < text.size(); --more, ++end) {
      const auto next = static_cast<unsigned char>(text[end]);
      if ((next & 0xC0) != 0x80) break;
      c = (c << 6) | (next & 0x3F);
    }
    if (more > 0 || c < least || c > 0x10FFFF) {
      out += u'\uFFFD';
      // `end` is at the byte that broke the sequence, which is then read as a new start: E2 82 41
      // gives one U+FFFD and then "A".
      i = end;
      continue;
    }
    // Two surrogates written one by one are the pair they make, as UTF-16 has them.
    Append(out, c);
    i = end;
  }
  return out;
}

}  // namespace platform
