/*
 * Reads keys, values, numbers and cells by the game's own rules. AfterGameKey returns the rest of
 * the line with the "=" or blank still at its front, so a caller must step past the "=" before
 * GameValue.
 */
#include "scenario/game_keys.h"

#include "scenario/text_helpers.h"

namespace scenario {

std::optional<std::string_view> AfterGameKey(std::string_view line, std::string_view key) {
  if (key.empty() || line.size() <= key.size() || line.front() != key.front()) return std::nullopt;
  for (std::size_t i = 1; i < key.size(); ++i)
    if (UpperChar(line[i]) != UpperChar(key[i])) return std::nullopt;
  const char after = line[key.size()];
  if (after != '=' && after != ' ') return std::nullopt;
  return line.substr(key.size());
}

std::string_view GameValue(std::string_view afterEquals) {
  std::size_t first = 0;
  while (first < afterEquals.size() && afterEquals[first] == ' ') ++first;
  // The cut comes before the trim, so trailing blanks count towards the 126 characters.
  std::string_view value = afterEquals.substr(first, 126);
  std::size_t end = value.size();
  while (end > 0 && (value[end - 1] == ' ' || value[end - 1] == '\t')) --end;
  return value.substr(0, end);
}

std::int32_t LeadingNumber(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && (*p == ' ' || *p == '\t')) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  std::uint32_t value = 0;
  for (; p != end; ++p) {
    const auto digit = static_cast<unsigned>(*p - '0');
    if (digit > 9) break;
    // Unsigned arithmetic wraps instead of overflowing: 4294967297 gives 1.
    value = value * 10u + digit;
  }
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::int64_t GameCell(std::uint32_t coordinate) {
  const std::int64_t row = coordinate >> 24;
  const std::int64_t column = (coordinate >> 8) & 0xFF;
  // Row 1 with column 70 gives 64 | 70 = 70, where adding would give 134.
  return (row * 64) | column;
}

}  // namespace scenario
