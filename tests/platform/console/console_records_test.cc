/*
 * Checks the translations between the program's own terms and the console's records: key records
 * into DOS keys, screen cells into a character with a colour byte, UTF-8 into UTF-16, and the size
 * notice into rows. Each test runs a table of named cases and puts the case's name in the trace.
 * Keys and text are compared as readable strings made by Units and Shown, so that a failure prints
 * something legible. The cell test alone needs the shared console, because it reads the loaded
 * glyphs from the console's state.
 */
#include "platform/console/console_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "screen/glyphs.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using platform::CellRecord;
using platform::DosKey;
using platform::KeyRecord;
namespace key_state = platform::key_state;

// The record gives no key at all, as for a release or a modifier pressed alone. This differs from
// kUnknown, where a key was pressed that has no DOS equivalent and the caller still gets a key.
constexpr std::optional<DosKey> kNone = std::nullopt;
constexpr DosKey kUnknown{0, platform::UnknownScanCode};

// UTF-16 units as ASCII, or as U+XXXX.
std::string Units(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // A UTF-16 unit has at most four hex digits, so the longest text is six characters and the
      // closing null: seven of the eight bytes.
      char code[8];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      out += code;
    }
  }
  return out;
}

// The brackets keep the row boundaries visible: one row "ab" gives [ab], while two rows "a" and
// "b" give [a][b]. No rows give an empty string, but one empty row gives [].
std::string Units(const std::vector<std::u16string>& rows) {
  std::string out;
  for (const auto& row : rows) out.append("[").append(Units(row)).append("]");
  return out;
}

// Writes both codes and the break mark, so comparing two texts compares the whole key. Up gives
// "0,72", Ctrl-C gives "3,-1 break", and a missing key gives "none", which no real key can
// produce.
std::string Shown(const std::optional<DosKey>& key) {
  if (!key) return "none";
  return std::to_string(key->First) + "," + std::to_string(key->Second) +
         (key->Break ? " break" : "");
}

// Each record is judged alone. The one release that gives a key is Alt's when it carries a
// character. Alt or Ctrl with an arrow makes the key unknown, but right Alt and left Ctrl together
// are AltGr and let a typed character through. For a character beyond the BMP the first half gives
// nothing and the second gives the unknown key, so the pair counts as one key press.
TEST(ConsoleKeys, RecordsBecomeDosKeys) {
  struct Case {
    const char* name;
    // In order: pressed or released, the key code, the UTF-16 unit typed (0 for none), and the
    // modifier and lock bits.
    KeyRecord record;
    std::optional<DosKey> want;
  };
  // Most rows are records as wine's console host gives them for the keys tmux sends; the rest
  // are as Windows' own host gives them.
  const Case cases[] = {
      {"Up", {true, 0x26, 0, 0}, DosKey{0, 72}},
      {"Up released", {false, 0x26, 0, 0}, kNone},
      {"Down", {true, 0x28, 0, 0}, DosKey{0, 80}},
      {"PgUp", {true, 0x21, 0, 0}, DosKey{0, 73}},
      {"PgDn", {true, 0x22, 0, 0}, DosKey{0, 81}},
      {"Left", {true, 0x25, 0, 0}, DosKey{0, 75}},
      {"Right", {true, 0x27, 0, 0}, DosKey{0, 77}},
      {"Home", {true, 0x24, 0, 0}, DosKey{0, 71}},
      {"End", {true, 0x23, 0, 0}, DosKey{0, 79}},
      {"Insert", {true, 0x2D, 0, 0}, DosKey{0, 82}},
      {"Delete", {true, 0x2E, 0, 0}, DosKey{0, 83}},
      {"F1", {true, 0x70, 0, 0}, DosKey{0, 59}},
      {"F10", {true, 0x79, 0, 0}, DosKey{0, 68}},
      {"F11", {true, 0x7A, 0, 0}, DosKey{0, 133}},
      {"F12", {true, 0x7B, 0, 0}, DosKey{0, 134}},
      {"F13 is no DOS key", {true, 0x7C, 0, 0}, kUnknown},
      // NumLock on, and the enhanced-key flag of the arrow block: not modifiers.
      {"Up with the lock and enhanced bits", {true, 0x26, 0, 0x0120}, DosKey{0, 72}},
      {"Space", {true, 0x20, u' ', 0}, DosKey{32}},
      {"Enter", {true, 0x0D, u'\r', 0}, DosKey{13}},
      {"Ctrl-J is Enter, as a line feed is", {true, 0x0D, u'\n', key_state::LeftCtrl}, DosKey{13}},
      {"Esc without a character", {true, 0x1B, 0, 0}, DosKey{27}},
      {"Esc with its character", {true, 0x1B, u'\x1b', 0}, DosKey{27}},
      {"Ctrl-C", {true, 0x43, u'\x03', key_state::LeftCtrl}, DosKey{3, -1, true}},
      {"Ctrl-Break", {true, 0x03, 0, key_state::RightCtrl}, DosKey{3, -1, true}},
      {"Shift alone", {true, 0x10, 0, key_state::Shift}, kNone},
      {"Ctrl alone", {true, 0x11, 0, key_state::LeftCtrl}, kNone},
      {"Alt alone", {true, 0x12, 0, key_state::LeftAlt}, kNone},
      {"right Alt alone, as its own code", {true, 0xA5, 0, key_state::RightAlt}, kNone},
      {"Caps Lock", {true, 0x14, 0, 0}, kNone},
      {"Windows key", {true, 0x5B, 0, 0}, kNone},
      {"letter", {true, 0x41, u'a', 0}, DosKey{'a'}},
      {"capital", {true, 0x41, u'A', key_state::Shift}, DosKey{'A'}},
      {"Ctrl-A", {true, 0x41, u'\x01', key_state::LeftCtrl}, DosKey{1}},
      {"Ctrl-S does not stop the output", {true, 0x53, u'\x13', key_state::LeftCtrl}, DosKey{19}},
      {"Tab", {true, 0x09, u'\t', 0}, DosKey{9}},
      {"Shift-Tab", {true, 0x09, u'\t', key_state::Shift}, DosKey{0, 15}},
      {"Backspace", {true, 0x08, u'\b', 0}, DosKey{8}},
      {"a code page 437 letter", {true, 0, u'\u00E9', 0}, DosKey{130}},
      {"a code page 437 shade", {true, 0, u'\u2591', 0}, DosKey{176}},
      {"a character outside code page 437", {true, 0, u'\u20AC', 0}, kUnknown},
      {"a sequence the host did not know", {true, 0, 0, 0}, kUnknown},
      {"Alt-x", {true, 0x58, u'x', key_state::LeftAlt}, kUnknown},
      {"Alt-Down", {true, 0x28, 0, key_state::LeftAlt}, kUnknown},
      {"Ctrl-Up", {true, 0x26, 0, key_state::LeftCtrl}, kUnknown},
      {"Shift-PgDn", {true, 0x22, 0, key_state::Shift}, kUnknown},
      {"AltGr types a character",
       {true, 0x51, u'@', key_state::RightAlt | key_state::LeftCtrl},
       DosKey{'@'}},
      {"AltGr with a key that types nothing",
       {true, 0x51, 0, key_state::RightAlt | key_state::LeftCtrl},
       kUnknown},
      {"a character typed as Alt and keypad digits, on Alt's release",
       {false, 0x12, u'\u00E9', 0},
       DosKey{130}},
      {"Alt released after nothing", {false, 0x12, 0, 0}, kNone},
      {"the first half of a character beyond the BMP", {true, 0, u'\xD83D', 0}, kNone},
      {"its second half", {true, 0, u'\xDE00', 0}, kUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(platform::DosKeyForRecord(c.record)), Shown(c.want));
  }
}

// The tests share one console, so it is started anew for each. The frame, logo and mark cases
// depend on the glyphs loaded here, since their expected characters come from those glyphs and not
// from code page 437.
class ConsoleCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheConsole().Start();
    screen::LoadFrameGlyphs(TheConsole());
    screen::LoadLogoGlyphs(TheConsole());
    screen::LoadMarkGlyphs(TheConsole());
  }
};

TEST_F(ConsoleCellTest, CellsKeepTheirColourByteAndShowTheirStandIns) {
  // A stand-in that one UTF-16 unit cannot hold.
  const platform::Glyph beyond{U'\U0001FB00', false};
  // Defines the single code 250. It follows the loads in SetUp, so this glyph is the one in place
  // when the table's 250 case asks for it.
  TheConsole().LoadUserGlyphs(250, {&beyond, 1});
  struct Case {
    const char* name;
    // In order: character code, text colour, background colour.
    platform::Cell cell;
    bool highlighted;
    bool noColor;
    CellRecord want;
  };
  // The colour byte holds the background times 16 plus the text colour: 14 on 1 gives 0x1E. The
  // background keeps three bits, so 9 counts as 1. A bold mark adds 8 to the text colour, which
  // turns 7 into 15 and leaves 14 as it is. Without colours the byte is 0x07, or 0x70 when
  // highlighted. Bold makes these 0x0F and 0xF0: on the bar the brightness goes to the background,
  // so the letter stays black.
  const Case cases[] = {
      {"yellow on blue", {'A', 14, 1}, false, false, {u'A', 0x1E}},
      {"white on blue", {'A', 15, 1}, false, false, {u'A', 0x1F}},
      {"the start colours", {'A', 7, 0}, false, false, {u'A', 0x07}},
      {"dark red on cyan", {'A', 4, 3}, false, false, {u'A', 0x34}},
      {"background bit 3 is not blinking", {'A', 15, 9}, false, false, {u'A', 0x1F}},
      {"highlight does not matter with colours", {'A', 14, 1}, true, false, {u'A', 0x1E}},
      {"bold mark letter in grey shows bright", {screen::MarkY, 7, 1}, false, false, {u'Y', 0x1F}},
      {"bold mark letter in yellow", {screen::MarkE, 14, 1}, false, false, {u'E', 0x1E}},
      {"frame piece", {screen::FrameTopLeft, 14, 1}, false, false, {u'\u250C', 0x1E}},
      {"frame tee", {screen::FrameLeftTee, 14, 1}, false, false, {u'\u251C', 0x1E}},
      {"logo", {screen::LogoLeft, 7, 0}, false, false, {u'\u259F', 0x07}},
      {"a standard line-drawing code", {0xC4, 7, 0}, false, false, {u'\u2500', 0x07}},
      {"a standard letter of code page 437", {0x81, 7, 0}, false, false, {u'\u00FC', 0x07}},
      {"code 0 is a blank", {0, 7, 0}, false, false, {u' ', 0x07}},
      {"a stand-in beyond the BMP shows plain", {250, 7, 0}, false, false, {u'?', 0x07}},
      {"no colour: plain", {'A', 15, 1}, false, true, {u'A', 0x07}},
      {"no colour: highlighted", {'A', 14, 1}, true, true, {u'A', 0x70}},
      {"no colour: bold mark", {screen::MarkN, 15, 1}, false, true, {u'N', 0x0F}},
      {"no colour: bold mark on the bar stays black",
       {screen::MarkO, 14, 1},
       true,
       true,
       {u'O', 0xF0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CellRecord got =
        platform::CellRecordFor(TheConsole().State(), c.cell, c.highlighted, c.noColor);
    // Wrapping the single unit in a string lets Units print it as a letter or a U+ code instead of
    // a bare number.
    EXPECT_EQ(Units(std::u16string(1, got.Character)), Units(std::u16string(1, c.want.Character)));
    EXPECT_EQ(got.Attributes, c.want.Attributes);
  }
}

// Broken input never stops the conversion; U+FFFD takes its place. A sequence cut short gives one
// U+FFFD, and the byte that interrupted it is still read as a character. F8 starts no valid
// sequence, so it and its four followers give one each. ED A0 80 is well formed but decodes to the
// surrogate D800, so the three bytes together give just one.
TEST(ConsoleText, Utf8BecomesUtf16) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string want;
  };
  // The letter after an escape is z because a hex escape takes in every hex digit that follows; a
  // letter from a to f would become part of the byte.
  const Case cases[] = {
      {"ASCII and line ends", "a b\r\nc\n", u"a b\r\nc\n"},
      {"two and three bytes", "\xC3\x97\xE2\x96\x9F", u"\u00D7\u259F"},
      {"four bytes: a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"a stray continuation byte", "a\x80z", u"a\uFFFDz"},
      {"a byte no character starts with", "\xFF", u"\uFFFD"},
      {"a five-byte lead", "\xF8\x80\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut short before the next character", "\xE2\x96z", u"\uFFFDz"},
      {"cut short at the end", "\xE2\x96", u"\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
      {"empty", "", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Units(platform::Utf16(c.utf8)), Units(c.want));
  }
}

// Rows break at exactly the given width, even inside a word. At 20 columns the first row ends with
// the blank after "have", its twentieth character, and "changes" is split after its c. The second
// sentence always starts a new row, and rows beyond the line count are dropped. With no columns
// nothing fits, so the result is empty.
TEST(ConsoleText, SizeNoticeWrapsAtTheEdgeAndStopsAtTheLastLine) {
  struct Case {
    const char* name;
    int columns, lines;
    std::vector<std::u16string> want;
  };
  const Case cases[] = {
      {"wide enough for each line",
       60,
       20,
       {u"needs 80 \u00D7 24, have 60 \u00D7 20", u"Esc leaves without changes, Ctrl-C stops"}},
      {"narrow: both wrap, the keys start on a row of their own",
       20,
       10,
       {u"needs 80 \u00D7 24, have ", u"20 \u00D7 10", u"Esc leaves without c",
        u"hanges, Ctrl-C stops"}},
      {"one line", 79, 1, {u"needs 80 \u00D7 24, have 79 \u00D7 1"}},
      {"no columns", 0, 5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Units(platform::SizeNoticeRows(c.columns, c.lines)), Units(c.want));
  }
}

}  // namespace
