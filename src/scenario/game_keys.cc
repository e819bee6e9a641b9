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

std::string_view GameKeyOf(std::string_view line) {
  return line.substr(0, line.find_first_of("= "));
}

std::string_view GameValue(std::string_view afterEquals) {
  const std::size_t first = afterEquals.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::string_view value = afterEquals.substr(first, 126);
  const std::size_t last = value.find_last_not_of(" \t");
  return last == std::string_view::npos ? std::string_view{} : value.substr(0, last + 1);
}

std::int32_t LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::int64_t GameCell(std::uint32_t coordinate) {
  const std::int64_t row = coordinate >> 24;
  const std::int64_t column = (coordinate >> 8) & 0xFF;
  return (row * 64) | column;
}

}  // namespace scenario
