// Text and number helpers shared by the passes, the list and the writer. None of them fails:
// every input, however malformed, gives a defined result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace scenario {

// Field `n` (from 1) of a line split at both "," and "="; nothing is trimmed, there is no quoting.
// n below 1 or past the last field gives "".
std::string ExtractField(std::string_view line, int n);
// The same without copying: a view into `line`.
std::string_view FieldView(std::string_view line, int n);

// a-z upper-cased; every other byte, those above 127 included, unchanged.
std::string UpperText(std::string_view text);
constexpr char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
// UpperText(text) == upper, without building the upper-cased copy. `upper` is upper case.
bool EqualsUpper(std::string_view text, std::string_view upper);
// UpperText(text) begins with `upper`. `upper` is upper case.
bool BeginsWithUpper(std::string_view text, std::string_view upper);

// The header of a section is a line that begins with "[NAME]" in any letter case, whatever
// follows on it: that is how the game's own reader finds a section. The reading passes and the
// writer all go by this one rule. A section runs to the next line that begins with "[".
inline constexpr std::string_view StructuresHeader = "[STRUCTURES]";
inline constexpr std::string_view BaseHeader = "[BASE]";
inline bool IsSectionHeader(std::string_view line, std::string_view header) {
  return BeginsWithUpper(line, header);
}

// The standard number conversion: leading blanks, an optional sign, decimal digits or "$" and
// hex digits, nothing after them, a value that fits 32 bits; anything else gives 0. The result is
// the low 16 bits, read as signed.
std::int16_t TextToInteger(std::string_view text);

// V := V * 10 + (code - 48) for every byte, wrapping at 32 bits. No byte is tested.
std::int32_t DigitsToNumber(std::string_view text);

// Decimal, "-" before negative values, no padding.
std::string NumberToText(std::int64_t value);

// The key of position `number` of [Base], as Fortix writes it and the game asks for it: decimal,
// "0" put in front up to three characters.
std::string BaseKey(std::int64_t number);
void AppendBaseKey(std::string& text, std::int64_t number);

// "[x,y]": the column and the row of a cell, each with "0" put in front of a single character.
void AppendCellText(std::string& text, std::int64_t x, std::int64_t y);

// Fortix's player line: any line that contains "Player=" (case-sensitive, anywhere in it); its
// field 2 is the side, and the last such line of the file wins.
inline constexpr std::string_view PlayerMark = "Player=";
inline bool NamesPlayer(std::string_view line) {
  return line.find(PlayerMark) != std::string_view::npos;
}

}  // namespace scenario
