/*
 * Checks that UTF-16 text, even with surrogates that form no pair, survives the way to WTF-8 and
 * back, and that bytes which encode no character are read as U+FFFD.
 */
#include "platform/console/wtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(Wtf8, EveryUtf16TextGoesThereAndBack) {
  struct Case {
    const char* name;
    std::u16string utf16;
    std::string wtf8;
  };
  // A proper pair is joined into one code point and takes four bytes; a surrogate without its
  // partner is written by itself in three, so 0xD800 becomes ED A0 80. The order matters: trail
  // before lead stays two separate units.
  const Case cases[] = {
      {"ASCII", u"scen.ini", "scen.ini"},
      {"two and three bytes", u"\u00e9t\u20ac", "\xc3\xa9t\xe2\x82\xac"},
      {"a pair: four bytes", u"\U0001F600", "\xf0\x9f\x98\x80"},
      {"a lone lead surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b",
       "a\xed\xa0\x80"
       "b"},
      {"a lone trail surrogate at the end", std::u16string(u"a") + char16_t(0xDFFF),
       "a\xed\xbf\xbf"},
      {"trail then lead: no pair", std::u16string{char16_t(0xDC00), char16_t(0xD800)},
       "\xed\xb0\x80\xed\xa0\x80"},
      {"the highest", u"\U0010FFFF\uFFFF", "\xf4\x8f\xbf\xbf\xef\xbf\xbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Wtf8FromUtf16(c.utf16), c.wtf8);
    EXPECT_EQ(Utf16FromWtf8(c.wtf8), c.utf16);
  }
}

TEST(Wtf8, BytesThatAreNoCharacterBecomeReplacements) {
  // These are checked in one direction only, because a replacement no longer tells which bytes it
  // stood for.
  const std::pair<std::string, std::u16string> cases[] = {
      {"a\xff"
       "b",
       u"a\uFFFD"
       "b"},
      {"\xc0\xaf", u"\uFFFD\uFFFD"},    // an overlong slash
      {"\xe2\x82", u"\uFFFD"},          // cut short at the end
      {"\xe2\x82z", u"\uFFFDz"},        // cut short by another character
      {"\xf4\x90\x80\x80", u"\uFFFD"},  // past U+10FFFF
      {"\x80", u"\uFFFD"},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(Utf16FromWtf8(bytes), want);
}

}  // namespace
}  // namespace platform
