/*
 * Compares ShownName's whole result with the expected text for names that could disturb a terminal
 * or mislead a reader. Valid UTF-8 passes unchanged, while controls, malformed sequences and
 * reordering marks come back as visible escapes, one for each byte unless a short form such as \e
 * or \n exists.
 */
#include "platform/console/shown_name.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform {
namespace {

TEST(ShownName, ControlsAndBrokenUtf8AreEscapedAndPlainTextIsNot) {
  struct Case {
    // Views carry their own length. The row with a NUL inside needs the sv suffix for that: a
    // plain literal would end at the NUL and test only "a".
    std::string_view Name, Input, Want;
  };
  using namespace std::string_view_literals;
  // A hex escape takes every hex digit that follows it, so a literal is split where digits come
  // next: "\x9B" "31m" is the byte 9B and then the text 31m.
  const Case cases[] = {
      {"plain", "maps/scen.ini", "maps/scen.ini"},
      {"UTF-8 and a backslash", "Wüste\\caf\xC3\xA9 \xE2\x96\x9F\xF0\x9F\x8F\xB0.ini",
       "Wüste\\caf\xC3\xA9 \xE2\x96\x9F\xF0\x9F\x8F\xB0.ini"},
      {"terminal title", "\x1B]0;owned\x07.ini", "\\e]0;owned\\x07.ini"},
      {"clear screen", "\x1B[2J.ini", "\\e[2J.ini"},
      {"forged line", "a\nFortix: done\r\t.ini", "a\\nFortix: done\\r\\t.ini"},
      {"NUL, DEL, other C0", "a\0b\x7F\x01\x1F"sv, "a\\x00b\\x7f\\x01\\x1f"},
      {"C1 control (CSI)", "x\xC2\x9B" "31m\xC2\xA0", "x\\xc2\\x9b31m\xC2\xA0"},
      {"stray bytes", "\xFF\xFE\x80z", "\\xff\\xfe\\x80z"},
      {"cut sequence at the end", "a\xE2\x96", "a\\xe2\\x96"},
      {"overlong and surrogate", "\xC0\xAF\xED\xA0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      // Reordering marks: "gnp.exe" would show as "exe.png".
      {"right-to-left override", "a\xE2\x80\xAEgnp.ini", "a\\xe2\\x80\\xaegnp.ini"},
      {"embeddings and marks, first and last",
       "\xE2\x80\xAA\xE2\x80\xAD\xE2\x80\x8E\xE2\x80\x8F\xE2\x81\xA6\xE2\x81\xA9",
       "\\xe2\\x80\\xaa\\xe2\\x80\\xad\\xe2\\x80\\x8e"
       "\\xe2\\x80\\x8f\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},
      // Their neighbours are text: a zero-width space, the en dash, U+2065 and U+206A.
      {"what lies beside them", "\xE2\x80\x8B\xE2\x80\x93\xE2\x81\xA5\xE2\x81\xAA",
       "\xE2\x80\x8B\xE2\x80\x93\xE2\x81\xA5\xE2\x81\xAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name));
    EXPECT_EQ(ShownName(c.Input), std::string(c.Want));
  }
}

}  // namespace
}  // namespace platform
