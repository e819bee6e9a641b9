/*
 * Cuts fields out of lines, compares text without regard to a-z case, and converts between numbers
 * and decimal text. TextToInteger checks its input and gives 0 for anything malformed, while
 * DigitsToNumber checks nothing and wraps. The Append functions add to a string the caller owns,
 * so one buffer can serve many calls. No state is shared, so calls can come in any order.
 */
#include "scenario/text_helpers.h"

#include <charconv>

#include "platform/files/text_scan.h"

namespace scenario {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string_view FieldView(std::string_view line, int n) {
  std::string_view field;
  platform::scan::Fields(line, n, &field, 1);
  return field;
}

std::string ExtractField(std::string_view line, int n) { return std::string(FieldView(line, n)); }

std::string UpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

bool EqualsUpper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (UpperChar(text[i]) != upper[i]) return false;
  return true;
}

bool BeginsWithUpper(std::string_view text, std::string_view upper) {
  return text.size() >= upper.size() && EqualsUpper(text.substr(0, upper.size()), upper);
}

std::int16_t TextToInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  std::uint64_t value = 0;
  std::size_t digits = i;
  if (i < text.size() && text[i] == '$') {
    // Moving `digits` past the "$" makes a lone "$" count as having no digit, so it gives 0.
    digits = ++i;
    for (; i < text.size(); ++i) {
      int d = HexValue(text[i]);
      if (d < 0) return 0;
      value = value * 16 + static_cast<std::uint64_t>(d);
      // Testing after every digit keeps `value` below 2^32 before the next multiplication, so even
      // a very long text cannot overflow the 64 bits.
      if (value > 0xFFFFFFFFu) return 0;
    }
  } else {
    // A negative decimal reaches one further than a positive one.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c < '0' || c > '9') return 0;
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      if (value > limit) return 0;
    }
  }
  if (i == digits) return 0;  // no digit at all

  // A hexadecimal value is a 32-bit pattern; both kinds are negated modulo 2^32.
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  // Keeps the low 16 bits: "40000" gives -25536, and "65536" gives 0 just like malformed text.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
}

std::int32_t DigitsToNumber(std::string_view text) {
  std::uint32_t v = 0;
  // A letter adds its code less 48: "1A" gives 1 * 10 + 17 = 27. Unsigned arithmetic keeps the
  // wrap defined.
  for (char c : text) v = v * 10u + (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) - 48u);
  return static_cast<std::int32_t>(v);
}

std::string NumberToText(std::int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}


void AppendBaseKey(std::string& text, std::int64_t number) {
  char digits[24];
  const auto length =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
  // A minus sign counts towards the three characters, so -5 becomes "0-5". The test also keeps the
  // unsigned subtraction from wrapping.
  if (length < 3) text.append(3 - length, '0');
  text.append(digits, length);
}

std::string BaseKey(std::int64_t number) {
  std::string key;
  AppendBaseKey(key, number);
  return key;
}

void AppendCellText(std::string& text, std::int64_t x, std::int64_t y) {
  const auto two = [&text](std::int64_t v) {
    char digits[24];
    const auto length =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
    // -3 already fills two characters and gets no zero.
    if (length < 2) text += '0';
    text.append(digits, length);
  };
  text += '[';
  two(x);
  text += ',';
  two(y);
  text += ']';
}

}  // namespace scenario
