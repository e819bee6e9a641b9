/*
 * Replays the game's own reading of a scenario on a text held in memory, so that the check can
 * tell what the game makes of it. GameText first clips the file to what the game sees;
 * FindGameSection then gives a section as offsets into that text, and the key lookup and the key
 * listing both walk the section's line starts. The two differ on purpose: a key can be listed and
 * yet not be found by a lookup. Keys and fields come back as views, so the text they were taken
 * from must outlive them.
 */
#include "check/game_rules.h"

#include <algorithm>
#include <utility>

#include "scenario/text_helpers.h"

namespace check {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The line start after `at`: past the next LF, or the text's end.
std::size_t NextLineStart(std::string_view text, std::size_t at) {
  const std::size_t lf = text.find('\n', at);
  return lf == npos ? text.size() : lf + 1;
}

}  // namespace

GameText::GameText(std::string_view start, std::int64_t fileSize) : FileSize(fileSize) {
  // The limit is applied before the search for a NUL, so a NUL beyond the part the game reads does
  // not set CutAtNul.
  start = start.substr(0, static_cast<std::size_t>(std::min(fileSize, GameTextLimit)));
  const std::size_t nul = start.find('\0');
  CutAtNul = nul != npos;
  Text.assign(start.substr(0, nul));
}

// For "Count", the keys "COUNT" and "Count" match and "count" does not. An empty key matches
// nothing, which also keeps front() and substr(1) valid.
bool GameKeyMatches(std::string_view key, std::string_view wanted) {
  if (key.size() != wanted.size() || key.empty()) return false;
  return key.front() == wanted.front() &&
         scenario::EqualsUpper(key.substr(1), scenario::UpperText(wanted.substr(1)));
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<GameSection> FindGameSection(std::string_view text, std::string_view header) {
  for (std::size_t at = 0; at < text.size(); at = NextLineStart(text, at)) {
    if (!scenario::BeginsWithUpper(text.substr(at), header)) continue;
    GameSection section;
    section.Header = static_cast<std::int64_t>(at);
    // With no further "[" line the section runs to the text's end. A header on a last line without
    // LF gives Begin equal to End, a section with no lines.
    std::size_t line = NextLineStart(text, at);
    section.Begin = static_cast<std::int64_t>(line);
    while (line < text.size() && text[line] != '[') line = NextLineStart(text, line);
    section.End = static_cast<std::int64_t>(line);
    return section;
  }
  return std::nullopt;
}

std::vector<std::int64_t> SectionLineStarts(std::string_view text, const GameSection& section) {
  std::vector<std::int64_t> starts;
  for (auto at = static_cast<std::size_t>(section.Begin);
       at < static_cast<std::size_t>(section.End); at = NextLineStart(text, at))
    starts.push_back(static_cast<std::int64_t>(at));
  return starts;
}

namespace {

// What a key of `length` characters would match at a line start: its first character as it
// is, the rest upper-cased; "" when no key of that length can stand there.
std::string IndexKey(std::string_view text, std::size_t at, std::size_t length) {
  // A key needs one more character after it, "=" or a space; a tab does not do. At "count=3"
  // length 5 gives "cOUNT", and length 4 gives "" because a "t" follows.
  if (length == 0 || at + length >= text.size()) return {};
  if (text[at + length] != '=' && text[at + length] != ' ') return {};
  std::string key(1, text[at]);
  key += scenario::UpperText(text.substr(at + 1, length - 1));
  return key;
}

// The value for a key that the game took at `at`.
GameValue ValueAfterKey(std::string_view text, std::size_t at, std::size_t length) {
  GameValue value;
  value.KeyAt = static_cast<std::int64_t>(at);
  // The search is not bounded by the line or the section, so a key without its own "=" takes the
  // value of a later line.
  const std::size_t equals = text.find('=', at + length);
  if (equals == npos) {
    value.Result = GameValue::Outcome::NoEquals;
    return value;
  }
  value.EqualsAt = static_cast<std::int64_t>(equals);
  std::size_t first = equals + 1;
  while (first < text.size() && text[first] == ' ') ++first;
  value.ValueAt = static_cast<std::int64_t>(first);
  const std::size_t cr = text.find('\r', first);
  if (cr == npos) {
    value.Result = GameValue::Outcome::NoCR;
    return value;
  }
  std::string_view kept = text.substr(first, cr - first);
  // The cut comes before the trim: blanks that end up last among the 126 kept characters go too,
  // and the value can be shorter than the limit.
  value.Cut = kept.size() > GameValueLimit;
  kept = kept.substr(0, GameValueLimit);
  // A value of nothing but blanks becomes empty and still counts as Found.
  const std::size_t last = kept.find_last_not_of(" \t");
  value.Value.assign(kept.substr(0, last == npos ? 0 : last + 1));
  value.Result = GameValue::Outcome::Found;
  return value;
}

}  // namespace

// Just a view of the text is kept, so the text must stay alive and unchanged as long as this
// object is used.
GameSectionKeys::GameSectionKeys(std::string_view text, const GameSection& section)
    : text_(text), starts_(SectionLineStarts(text, section)) {}

GameValue GameSectionKeys::LookUp(std::string_view key) {
  if (key.empty()) return {};
  // The index for a key length is built at the first lookup of that length and used again by later
  // ones.
  auto [index, fresh] = byLength_.try_emplace(key.size());
  if (fresh)
    for (std::int64_t start : starts_) {
      std::string at = IndexKey(text_, static_cast<std::size_t>(start), key.size());
      // emplace leaves an existing entry alone, so of two lines with the same key the first one
      // wins.
      if (!at.empty()) index->second.emplace(std::move(at), start);
    }
  std::string wanted(1, key.front());
  wanted += scenario::UpperText(key.substr(1));
  const auto found = index->second.find(wanted);
  if (found == index->second.end()) return {};
  return ValueAfterKey(text_, static_cast<std::size_t>(found->second), key.size());
}

GameValue LookUpGameKey(std::string_view text, const GameSection& section, std::string_view key) {
  return GameSectionKeys(text, section).LookUp(key);
}

GameKeyList ListGameKeys(std::string_view text, const GameSection& section) {
  GameKeyList list;
  for (std::int64_t start : SectionLineStarts(text, section)) {
    const auto at = static_cast<std::size_t>(start);
    std::string_view line = text.substr(at, NextLineStart(text, at) - at);
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    const std::optional<std::string_view> key = ListedKeyOf(line);
    if (!key) continue;
    // A line such as "=5" gives an empty key, which ends the list; a line that gives no key at all
    // is merely passed over.
    if (key->empty()) {
      list.EmptyKeyAt = start;
      break;
    }
    list.Keys.push_back({start, *key});
  }
  std::vector<std::size_t> lengths;
  for (const ListedKey& key : list.Keys) lengths.push_back(key.Key.size());
  list.Overrun = static_cast<std::int64_t>(text.size()) >= GameKeyListOverrun;
  list.Admitted = KeysThatFit(static_cast<std::int64_t>(text.size()), lengths);
  return list;
}

std::optional<std::string_view> ListedKeyOf(std::string_view line) {
  const std::string_view trimmed = TrimBlanks(line);
  if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
  const std::size_t equals = line.find('=');
  if (equals == npos) return std::nullopt;
  return TrimBlanks(line.substr(0, equals));
}

// After a text of 131,050 bytes the room is 20. Keys of 3 characters take 4 each, and the test
// sees 6, 10, 14, 18 and then 22, so four fit. A shorter key after the first misfit is not tried.
std::size_t KeysThatFit(std::int64_t textLength, const std::vector<std::size_t>& keyLengths) {
  const std::int64_t room = GameBufferSize - (textLength + 2);
  std::int64_t used = 0;
  std::size_t fit = 0;
  for (const std::size_t length : keyLengths) {
    const auto n = static_cast<std::int64_t>(length);
    if (used + n + 3 >= room) break;
    used += n + 1;
    ++fit;
  }
  return fit;
}

std::int64_t LongestTextForKeys(const std::vector<std::size_t>& keyLengths) {
  if (keyLengths.empty()) return GameKeyListOverrun - 1;
  std::int64_t bytes = 0;
  for (const std::size_t length : keyLengths) bytes += static_cast<std::int64_t>(length) + 1;
  // The last key is the hardest to fit: the bytes before it, its own and 3 stay below the room.
  return GameBufferSize - 5 - bytes;
}

GameNumber ReadGameNumber(std::string_view text) {
  GameNumber number;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const std::size_t digits = i;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The value stops growing once it is too large, so the 64-bit sum cannot overflow, while the
    // loop still counts the remaining digits in Used.
    if (!number.TooLarge) value = value * 10 + (text[i] - '0');
    if (value > (negative ? std::int64_t{2147483648} : std::int64_t{2147483647}))
      number.TooLarge = true;
  }
  if (i == digits) return number;  // no digits: 0, and the sign is not taken either
  number.Used = i;
  number.Value = number.TooLarge ? 0 : negative ? -value : value;
  return number;
}

std::vector<std::string_view> GameFields(std::string_view value) {
  std::vector<std::string_view> fields;
  // The bound includes the size itself, where find gives npos and no piece is added; the next step
  // ends the loop.
  for (std::size_t at = 0; at <= value.size();) {
    const std::size_t comma = std::min(value.find(',', at), value.size());
    if (comma > at) fields.push_back(value.substr(at, comma - at));
    at = comma + 1;
  }
  return fields;
}

GameCell CellOfCoordinate(std::uint32_t coordinate) {
  GameCell cell;
  cell.Row = coordinate >> 24;
  cell.Column = (coordinate >> 8) & 0xFF;
  // Row 5, column 10 gives 330. With column 70 the OR matters: row 2 gives 198, which is row 3,
  // column 6, but row 1 gives 70, since that bit is already set.
  cell.Cell = cell.Row * 64 | cell.Column;
  cell.OffGrid = (coordinate & 0x00FF00FFu) != 0;
  return cell;
}

// The way back from CellOfCoordinate for cells on the map: 330 gives row 5 and column 10, so
// 0x05000A00.
std::int64_t CoordinateOfCell(std::int64_t cell) { return (cell / 64) << 24 | (cell % 64) << 8; }

}  // namespace check
