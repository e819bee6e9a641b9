/*
 * Checks the helpers that take scenario lines apart and write numbers back as text, each against a
 * table of inputs and wanted results. Splitting and upper-casing work on raw bytes, so blanks,
 * quotes and codes above 127 come through unchanged. Two number readers are held to different
 * rules: one turns malformed text into zero, the other accepts any byte and wraps. The writing
 * side covers plain decimals, zero-filled keys and bracketed cell coordinates. Where two helpers
 * answer the same question, the tests run both on the same input so that they cannot drift apart.
 */
#include "scenario/text_helpers.h"

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using scenario::DigitsToNumber;
using scenario::EqualsUpper;
using scenario::ExtractField;
using scenario::FieldView;
using scenario::BeginsWithUpper;
using scenario::NumberToText;
using scenario::TextToInteger;
using scenario::UpperText;

// Fields count from 1, and a comma and an equals sign separate alike, so the key before the equals
// sign is field 1. A number below 1 or past the last field gives empty text, which a caller cannot
// tell from a field that is really empty, as in "a==b" at 2.
TEST(ExtractFieldTest, SplitsAtCommaAndEqualsAndTrimsNothing) {
  struct Case {
    std::string_view Line;
    int N;
    std::string_view Want;
  } cases[] = {
      {"", 0, ""},
      {"", 1, ""},
      {"", 7, ""},
      {"3=Blue,WEAP,256,1234", 0, ""},
      {"3=Blue,WEAP,256,1234", -1, ""},
      {"3=Blue,WEAP,256,1234", 1, "3"},
      {"3=Blue,WEAP,256,1234", 2, "Blue"},
      {"3=Blue,WEAP,256,1234", 3, "WEAP"},
      {"3=Blue,WEAP,256,1234", 5, "1234"},
      {"3=Blue,WEAP,256,1234", 6, ""},
      {",a", 1, ""},
      {",a", 2, "a"},
      {"Player=Blue", 2, "Blue"},
      {"a==b", 2, ""},
      {"a==b", 3, "b"},
      {"a,b=", 3, ""},          // a separator at the end opens one more, empty field
      {"k= Blue ,x", 2, " Blue "},
      {"\"a,b\"", 2, "b\""},    // no quoting
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Line) + " #" + std::to_string(c.N));
    EXPECT_EQ(ExtractField(c.Line, c.N), c.Want);
    EXPECT_EQ(FieldView(c.Line, c.N), c.Want);
  }
}

// The case with a zero byte needs its explicit length of 3, since a view made from the bare
// literal would end after the first letter.
TEST(UpperTextTest, UpperCasesOnlyAsciiLetters) {
  struct Case {
    std::string_view Text, Want;
  } cases[] = {
      {"", ""},
      {"[Structures]", "[STRUCTURES]"},
      {"`az{", "`AZ{"},                  // the neighbours of a and z stay
      {"@AZ[", "@AZ["},
      {"\x82\xa0x\xe1", "\x82\xa0X\xe1"},  // code page 437 letters above 127 stay
      {std::string_view("a\0b", 3), std::string_view("A\0B", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(UpperText(c.Text), c.Want);
  }
}

// Upper has to be in upper case already; the text alone is folded. The case "aab" with "AB" makes
// sure that a prefix is matched at the start and not searched for further along.
TEST(UpperTextTest, CompareAndPrefixAgreeWithUpperText) {
  struct Case {
    std::string_view Text, Upper;
    bool Equal;
    bool Begins;
  } cases[] = {
      {"", "", true, true},
      {"[structures]", "[STRUCTURES]", true, true},
      {"[StRuCtUrEs]", "[STRUCTURES]", true, true},
      {"[Structures] ", "[STRUCTURES]", false, true},
      {"[Base] ; rebuilt", "[BASE]", false, true},
      {" [Base]", "[BASE]", false, false},
      {"[Bas]", "[BASE]", false, false},
      {"xxplayer=", "PLAYER=", false, false},
      {"aab", "AB", false, false},
      {"\xe1", "\xc1", false, false},  // no upper-casing above 127
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(EqualsUpper(c.Text, c.Upper), c.Equal);
    EXPECT_EQ(BeginsWithUpper(c.Text, c.Upper), c.Begins);
    // Searching backwards from position 0 can match at the start and nowhere else, so this is a
    // prefix test on the fully converted text.
    EXPECT_EQ(UpperText(c.Text).rfind(c.Upper, 0) == 0, c.Begins);
  }
}

// The text must first be a valid 32-bit number, then its low 16 bits are taken as signed: 70000 -
// 65536 = 4464, and 40000 - 65536 = -25536. Decimal stops at 2147483647, while hexadecimal may
// fill all 32 bits, so $FFFFFFFF gives -1. A zero result does not show whether the text was valid.
TEST(TextToIntegerTest, ValidTextsGiveTheirLow16BitsAndAllOthersZero) {
  struct Case {
    std::string_view Text;
    std::int16_t Want;
  } cases[] = {
      {"1234", 1234},
      {"   1234", 1234},
      {"1234 ", 0},
      {"\t1234", 0},  // only blanks are skipped
      {"", 0},
      {"   ", 0},
      {"$4D2", 1234},
      {"$4d2", 1234},
      {"-5", -5},
      {"+5", 5},
      {" -5", -5},
      {"- 5", 0},
      {"--5", 0},
      {"5-", 0},
      {"-", 0},
      {"$", 0},
      {"-$", 0},
      {"0x10", 0},
      {"12a", 0},
      {"70000", 4464},
      {"40000", -25536},
      {"32768", -32768},
      {"-32769", 32767},
      {"65536", 0},
      {"2147483647", -1},
      {"2147483648", 0},
      {"-2147483648", 0},  // valid: its low 16 bits are 0
      {"-2147483647", 1},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"00000000000000001234", 1234},
      {"$FFFFFFFF", -1},
      {"$0000000001", 1},
      {"$100000000", 0},
      {"$12345", 0x2345},
      {"-$1", -1},
      {"+$10", 16},
      {"-$80000000", 0},
      {"$4G", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(TextToInteger(c.Text), c.Want);
  }
}

// Each step multiplies by 10 and adds the byte's code less 48, so "12a" gives 100 + 20 + 49 = 169,
// and in "-5" the minus counts as -3, giving -30 + 5 = -25. A leading blank counts as -16 and is
// not skipped.
TEST(DigitsToNumberTest, EveryByteCountsAsCodeMinus48AndWraps) {
  struct Case {
    std::string_view Text;
    std::int32_t Want;
  } cases[] = {
      {"", 0},
      {"00012", 12},
      {"318771712", 318771712},
      {" 318771712", 1498640896},
      {"12a", 169},
      {"-5", -25},
      {"1 2", -58},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},
      {"4294967040", -256},
      {"4294967296", 0},
      {"4294967297", 1},
      {"\xff", 207},  // bytes are unsigned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(DigitsToNumber(c.Text), c.Want);
  }
}

TEST(NumberToTextTest, PlainDecimalWithMinusSign) {
  struct Case {
    std::int64_t Value;
    std::string_view Want;
  } cases[] = {
      {0, "0"},
      {-1, "-1"},
      {12, "12"},
      {2147483647, "2147483647"},
      {-2147483647 - 1, "-2147483648"},
      {4294967296, "4294967296"},  // counts beyond 32 bits do not wrap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Want);
    EXPECT_EQ(NumberToText(c.Value), c.Want);
  }
}

}  // namespace

// Three digits for a key and two characters for a coordinate are minimum widths, so 1000 and 100
// are written in full. A minus sign counts towards the width: -5 needs no zero.
TEST(KeyAndCellTextTest, ZeroFilledKeysAndTwoCharacterCoordinates) {
  EXPECT_EQ(scenario::BaseKey(0), "000");
  EXPECT_EQ(scenario::BaseKey(7), "007");
  EXPECT_EQ(scenario::BaseKey(42), "042");
  EXPECT_EQ(scenario::BaseKey(999), "999");
  EXPECT_EQ(scenario::BaseKey(1000), "1000");
  struct Case {
    std::int64_t X, Y;
    std::string_view Want;
  } cases[] = {
      {0, 0, "[00,00]"}, {10, 10, "[10,10]"}, {-5, 0, "[-5,00]"}, {0, 100, "[00,100]"},
  };
  for (const Case& c : cases) {
    std::string text = "at ";
    scenario::AppendCellText(text, c.X, c.Y);
    EXPECT_EQ(text, "at " + std::string(c.Want)) << c.X << "," << c.Y;
  }
}
