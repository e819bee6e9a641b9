#include "check/game_rules.h"

#include <charconv>

#include "scenario/text_helpers.h"

namespace check {

bool GameKeyMatches(std::string_view key, std::string_view wanted) {
  if (key.size() != wanted.size() || key.empty()) return false;
  return key.front() == wanted.front() &&
         scenario::EqualsUpper(key.substr(1), scenario::UpperText(wanted.substr(1)));
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<KeyValue> SplitKeyValue(std::string_view line) {
  if (line.empty() || line.front() == ';') return std::nullopt;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view raw = line.substr(equals + 1);
  return KeyValue{TrimBlanks(line.substr(0, equals)), TrimBlanks(raw), raw};
}

std::optional<std::uint32_t> GameNumber(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (negative ? value > 2147483648u : value > 4294967295u) return std::nullopt;
  const auto bits = static_cast<std::uint32_t>(value);
  return negative ? 0u - bits : bits;
}

}  // namespace check
