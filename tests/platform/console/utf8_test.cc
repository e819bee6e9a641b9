/*
 * Checks the decoding of UTF-8 one code point at a time, with U+FFFD for each malformed stretch,
 * and the encoding of code points as UTF-16.
 */
#include "platform/console/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// NextUtf8 moves `at` past what it has read. The loop ends only because each call takes at least
// one byte, malformed input included.
std::vector<char32_t> Decoded(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t at = 0; at < text.size();) out.push_back(platform::NextUtf8(text, at));
  return out;
}

TEST(Utf8, EachCharacterOrMalformedStretchIsOneCodePoint) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> want;
  };
  // How much one replacement covers depends on the lead byte: C0 can start nothing, so C0 and AF
  // count separately, while E0 80 AF has a valid lead and is replaced whole.
  const Case cases[] = {
      {"ASCII", "a\r\n", {U'a', U'\r', U'\n'}},
      {"two, three and four bytes", "\xC3\x97\xE2\x96\x9F\xF0\x9F\x98\x80",
       {0xD7, 0x259F, 0x1F600}},
      {"the highest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"a surrogate is decoded, not replaced", "\xED\xA0\x80", {0xD800}},
      {"a stray continuation byte", "a\x80z", {U'a', 0xFFFD, U'z'}},
      {"C0 and C1 start nothing", "\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"F5 and beyond start nothing", "\xF8\x80", {0xFFFD, 0xFFFD}},
      {"cut short: the cutting byte starts the next", "\xE2\x96z", {0xFFFD, U'z'}},
      {"cut short at the end", "\xF0\x9F\x98", {0xFFFD}},
      {"overlong: one replacement for the whole", "\xE0\x80\xAF" "a", {0xFFFD, U'a'}},
      {"past U+10FFFF: one replacement", "\xF4\x90\x80\x80", {0xFFFD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decoded(c.bytes), c.want);
  }
}

TEST(Utf8, Utf16TakesAPairBeyondThePlane) {
  std::u16string out;
  for (char32_t c : {char32_t{U'a'}, char32_t{0xFFFF}, char32_t{0x1F600}, char32_t{0x10FFFF}})
    platform::AppendUtf16(out, c);
  // 0xFFFF is the last value that fits one unit. For 0x1F600, taking off 0x10000 leaves 0xF600:
  // its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
  EXPECT_EQ(out, (std::u16string{u'a', 0xFFFF, 0xD83D, 0xDE00, 0xDBFF, 0xDFFF}));
}

}  // namespace
