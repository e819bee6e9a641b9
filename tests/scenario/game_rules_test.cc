// The game's reading rules one by one: sections, key lookups, values, numbers, the key list's
// room in the buffer, and where a coordinate puts an entry.
#include "scenario/game_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scenario::GameValue;
using Outcome = scenario::GameValue::Outcome;

// Header is the offset of the '[', so the five characters of "x=1\r\n" put the header behind them
// at 5. Begin and End enclose the lines below it, up to the next header or the text's end; a
// comment on the header's own line is left out.
TEST(GameRules, ASectionStartsAtTheTextsStartOrRightAfterALineFeed) {
  struct Case {
    const char* Name;
    std::string Text;
    std::int64_t Header;  // -1: not found
    std::string Lines;    // the section's lines
  };
  const Case cases[] = {
      {"at the start", "[Base]\r\nCount=0\r\n", 0, "Count=0\r\n"},
      {"after CR LF, any case, a comment behind it",
       "x=1\r\n[bASE] ; kept\r\nCount=0\r\n[Next]\r\n", 5, "Count=0\r\n"},
      {"after a lone CR it is no header", "x=1\r[Base]\r\nCount=0\r\n", -1, ""},
      {"after a lone LF it is one", "x=1\n[Base]\nCount=0\n", 4, "Count=0\n"},
      {"a blank before it", "x=1\r\n [Base]\r\nCount=0\r\n", -1, ""},
      {"the first of two", "[Base]\r\nA=1\r\n[Base]\r\nB=2\r\n", 0, "A=1\r\n"},
      {"a header on the last line has no lines", "x=1\r\n[Base]", 5, ""},
      {"an empty line does not end it", "[Base]\r\n\r\nCount=0\r\n", 0, "\r\nCount=0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto section = scenario::FindGameSection(c.Text, "[BASE]");
    ASSERT_EQ(section.has_value(), c.Header >= 0);
    if (!section) continue;
    EXPECT_EQ(section->Header, c.Header);
    EXPECT_EQ(c.Text.substr(section->Begin, section->End - section->Begin), c.Lines);
  }
}

// The first letter must match exactly while the rest may be in any case. A failed lookup tells how
// far it got: NoKey has no position, but NoEquals and NoCR keep that of the key's line, with an
// empty value.
TEST(GameRules, AKeyIsFoundAtALineStartAndItsValueRunsToTheNextCR) {
  struct Case {
    const char* Name;
    std::string Lines;  // of [S]
    const char* Key;
    Outcome Result;
    std::string Value;
    std::int64_t KeyLine;  // 0-based line of [S] where the key was taken; -1 none
  };
  // In the last row the value is 120 letters, eight blanks and "bc". Cutting at 126 leaves six
  // blanks at the end for the trim to remove; trimming first would stop at "bc" and leave those
  // six in the value.
  const Case cases[] = {
      {"plain", "Count=3\r\n", "Count", Outcome::Found, "3", 0},
      {"blanks after the = are skipped, trailing blanks and tabs cut", "Count=  3 \t \r\n", "Count",
       Outcome::Found, "3", 0},
      {"a blank before the =", "Count =3\r\n", "Count", Outcome::Found, "3", 0},
      {"the rest of the name in any case", "COUNT=3\r\n", "Count", Outcome::Found, "3", 0},
      {"the first letter in another case", "count=3\r\n", "Count", Outcome::NoKey, "", -1},
      {"a blank before the key", " Count=3\r\n", "Count", Outcome::NoKey, "", -1},
      {"a tab before the key", "\tCount=3\r\n", "Count", Outcome::NoKey, "", -1},
      {"a tab after the key", "Count\t=3\r\n", "Count", Outcome::NoKey, "", -1},
      {"a longer key is another key", "Counter=3\r\n", "Count", Outcome::NoKey, "", -1},
      {"the first of two lines", "Count=3\r\nCount=4\r\n", "Count", Outcome::Found, "3", 0},
      {"no = on its line: the next one's value", "Count 3\r\n000=FACT,1\r\n", "Count",
       Outcome::Found, "FACT,1", 0},
      {"no = at all", "Count 3\r\n", "Count", Outcome::NoEquals, "", 0},
      {"no CR after the value", "Count=3", "Count", Outcome::NoCR, "", 0},
      {"LF alone: the value runs on to a later CR", "Count=3\nA=1\r\n", "Count", Outcome::Found,
       "3\nA=1", 0},
      {"LF alone throughout: no CR at all", "Count=3\nA=1\n", "Count", Outcome::NoCR, "", 0},
      {"cut at 126 characters, then trimmed", "V=" + std::string(120, 'a') + "        bc\r\n", "V",
       Outcome::Found, std::string(120, 'a'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = "[S]\r\n" + c.Lines;
    const auto section = scenario::FindGameSection(text, "[S]");
    ASSERT_TRUE(section);
    const GameValue value = scenario::LookUpGameKey(text, *section, c.Key);
    EXPECT_EQ(value.Result, c.Result);
    EXPECT_EQ(value.Value, c.Value);
    const std::vector<std::int64_t> starts = scenario::SectionLineStarts(text, *section);
    // KeyLine counts lines while KeyAt is an offset, so they meet through SectionLineStarts. The
    // -1 is handled before the cast, which would turn it into a huge index.
    EXPECT_EQ(value.KeyAt, c.KeyLine < 0 ? -1 : starts[static_cast<std::size_t>(c.KeyLine)]);
  }
}

// Used counts the characters taken, sign and leading zeros included, and tells a real 0 from no
// number: "0x46004c00" gives 0 with one used, "abc" gives 0 with none.
TEST(GameRules, NumbersAreTheDigitsFromTheStart) {
  struct Case {
    const char* Text;
    std::int64_t Value;
    std::size_t Used;
    bool TooLarge;
  };
  // The range is that of a signed 32-bit number, judged by value and not by length: 21 zeros
  // before a 5 still read as 5. Past the range Value is 0, yet Used runs to the last digit, 23 in
  // the row of nines.
  const Case cases[] = {
      {"3", 3, 1, false},           {"3abc", 3, 1, false},
      {"3 ; three", 3, 1, false},   {"abc", 0, 0, false},
      {"0x46004c00", 0, 1, false},  {"-256", -256, 4, false},
      {"+12", 12, 3, false},        {"-", 0, 0, false},
      {" 3", 0, 0, false},          {"2147483647", 2147483647, 10, false},
      {"2147483648", 0, 10, true},  {"-2147483648", -2147483648LL, 11, false},
      {"-2147483649", 0, 11, true}, {"99999999999999999999999", 0, 23, true},
      {"117453824,5", 117453824, 9, false}, {"12345678:", 12345678, 8, false},
      {"1234567/90", 1234567, 7, false},    {"0000000000000000000005", 5, 22, false},
      {"000000002147483648", 0, 18, true},  {"-0000000002147483648", -2147483648LL, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const scenario::GameNumber number = scenario::ReadGameNumber(c.Text);
    EXPECT_EQ(number.Value, c.Value);
    EXPECT_EQ(number.Used, c.Used);
    EXPECT_EQ(number.TooLarge, c.TooLarge);
  }
}

// A dropped empty field moves the later ones up, so in ",167774720" the number becomes the first
// field. Blanks are not trimmed: "PROC " keeps its own.
TEST(GameRules, ValuesSplitAtCommasWithoutEmptyFields) {
  using Fields = std::vector<std::string_view>;
  EXPECT_EQ(scenario::GameFields("PROC,167774720"), (Fields{"PROC", "167774720"}));
  EXPECT_EQ(scenario::GameFields(",167774720"), (Fields{"167774720"}));
  EXPECT_EQ(scenario::GameFields("PROC,"), (Fields{"PROC"}));
  EXPECT_EQ(scenario::GameFields("PROC ,,1"), (Fields{"PROC ", "1"}));
  EXPECT_EQ(scenario::GameFields(""), Fields{});
}

TEST(GameRules, TheKeyListTakesEachKeyThatFitsTheRoomAfterTheText) {
  // Three-digit keys: floor((131,067 - T) / 4) of them, never fewer than 0.
  const std::vector<std::size_t> forty(40, 3);
  // The range crosses both ends of the formula: up to 130,907 all 40 keys fit, at 130,908 it is
  // 159 / 4 = 39, and from 131,064 on none. At 131,071 max keeps -4 / 4 = -1 from becoming a huge
  // size_t.
  for (std::int64_t t = 130800; t <= 131071; ++t) {
    SCOPED_TRACE(t);
    const std::int64_t fit = std::max<std::int64_t>(0, (131067 - t) / 4);
    EXPECT_EQ(scenario::KeysThatFit(t, forty),
              static_cast<std::size_t>(std::min<std::int64_t>(fit, 40)));
  }
  EXPECT_EQ(scenario::LongestTextForKeys(forty), 130907);
  // Without keys the limit is 131,068, one more than the 131,067 the formula starts from.
  EXPECT_EQ(scenario::LongestTextForKeys({}), 131068);
  // Keys of other lengths take their length and a NUL each.
  EXPECT_EQ(scenario::KeysThatFit(131063, {1, 1}), 2u);  // room 7: 0 + 1 + 3 < 7, 2 + 1 + 3 < 7
  // Room is 131,070 less the text's length. A key fits when the characters already used, its own
  // length and 3 stay below that, which for three-digit keys comes to the division by 4 above.
  EXPECT_EQ(scenario::KeysThatFit(131064, {1, 1}), 1u);  // room 6: 2 + 1 + 3 < 6 fails
  EXPECT_EQ(scenario::LongestTextForKeys({1, 1}), 131063);
  EXPECT_EQ(scenario::LongestTextForKeys({5, 3, 3}), 131067 - 14);
}

// Listing differs from looking up: " 002 " is listed without its blanks, though a lookup finds no
// key with a blank before it. Comments, empty lines and lines without = are passed over, but an
// empty key ends the list, so 004 is missing.
TEST(GameRules, TheKeyListIsTheTextBeforeEachLinesEquals) {
  const std::string text =
      "[Structures]\r\n000=a\r\n; 001=comment\r\n\r\n 002 =blank before\r\nno equals\r\n"
      "0003=four digits\r\n=empty ends it\r\n004=never listed\r\n[Next]\r\n";
  const auto section = scenario::FindGameSection(text, "[STRUCTURES]");
  ASSERT_TRUE(section);
  const scenario::GameKeyList list = scenario::ListGameKeys(text, *section);
  std::vector<std::string_view> keys;
  for (const scenario::ListedKey& key : list.Keys) keys.push_back(key.Key);
  EXPECT_EQ(keys, (std::vector<std::string_view>{"000", "002", "0003"}));
  EXPECT_EQ(list.EmptyKeyAt, static_cast<std::int64_t>(text.find("=empty")));
  EXPECT_EQ(list.Admitted, 3u);
  EXPECT_FALSE(list.Overrun);
}

// The row is in bits 24 to 31, the column in bits 8 to 15. They are joined by or, not by adding:
// row 17 gives 1088, whose bit 6 is already set, so column 70 brings in just 6 and the cell is
// 1094, not 1158.
TEST(GameRules, ACoordinatesCellIsTheRowTimes64OrTheColumn) {
  struct Case {
    std::uint32_t Coordinate;
    std::int64_t Cell;
    bool OffGrid, OffMap;
  };
  const Case cases[] = {
      {167774720, 650, false, false},              // [10,10]
      {650, 2, true, false},                       // a cell number: bits 0-7 set
      {512, 2, false, false},                      // cell 2 as a coordinate
      {17u << 24 | 70u << 8, 1094, false, false},  // column 70 runs into the row: [06,17]
      {117453824u | 1u << 16, 500, true, false},   // bit 16
      {63u << 24 | 63u << 8, 4095, false, false},
      {64u << 24, 4096, false, true},
      {0xFFFFFF00u, 255 * 64 | 255, true, true},  // -256
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Coordinate);
    // OffGrid marks bits set outside the row's and column's bytes, OffMap a cell past 4095, the
    // last of 64 by 64. Neither changes Cell: the last row still gives 16383.
    const scenario::GameCell cell = scenario::CellOfCoordinate(c.Coordinate);
    EXPECT_EQ(cell.Cell, c.Cell);
    EXPECT_EQ(cell.OffGrid, c.OffGrid);
    EXPECT_EQ(cell.OffMap(), c.OffMap);
  }
  EXPECT_EQ(scenario::CoordinateOfCell(650), 167774720);
}

TEST(GameRules, TheTextEndsAtTheLimitOrTheFirstNul) {
  const std::string big(131075, 'x');
  EXPECT_EQ(scenario::GameText(big, 131075).Length(), 131071);
  EXPECT_FALSE(scenario::GameText(big, 131075).CutAtNul);
  // The length is passed to std::string because a literal alone would end at its NUL.
  EXPECT_EQ(scenario::GameText(std::string("ab\0cd", 5), 5).Length(), 2);
  EXPECT_TRUE(scenario::GameText(std::string("ab\0cd", 5), 5).CutAtNul);
  // A NUL past what the game reads changes nothing.
  std::string late = big;
  // Index 131071 is the first character past the limit, as those read are 0 to 131070.
  late[131071] = '\0';
  EXPECT_FALSE(scenario::GameText(late, 131075).CutAtNul);
}

}  // namespace
