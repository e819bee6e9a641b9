#include "scenario/game_rules.h"

#include <bit>
#include <cstring>
#include <utility>

#include "scenario/text_helpers.h"

namespace scenario {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The line start after `at`: past the next LF, or the text's end.
std::size_t NextLineStart(std::string_view text, std::size_t at) {
  const std::size_t lf = text.find('\n', at);
  return lf == npos ? text.size() : lf + 1;
}

// The next field of a value from `at` on, as the game splits it: empty pieces are skipped.
// Gives false when there is none.
bool NextGameField(std::string_view value, std::size_t& at, std::string_view& field) {
  while (at < value.size() && value[at] == ',') ++at;
  if (at >= value.size()) return false;
  std::size_t end = at;
  while (end < value.size() && value[end] != ',') ++end;
  field = value.substr(at, end - at);
  at = end;
  return true;
}

// Where the eight characters at `p` are all digits, their number: a coordinate has nine or ten
// of them, and every [Base] entry has one.
bool EightDigits(const char* p, std::uint32_t& number) {
  if constexpr (std::endian::native != std::endian::little) return false;
  std::uint64_t chunk;
  std::memcpy(&chunk, p, sizeof chunk);
  constexpr std::uint64_t Zeros = 0x3030303030303030, High = 0xF0F0F0F0F0F0F0F0;
  // Each byte 0x30 to 0x39: its high half 3, and still 3 with 6 added.
  if ((chunk & High) != Zeros || ((chunk + 0x0606060606060606) & High) != Zeros) return false;
  chunk -= Zeros;  // the first character's digit in the lowest byte
  chunk = chunk * 10 + (chunk >> 8);  // pairs, in the low byte of each 16 bits
  chunk = ((chunk & 0x000000FF000000FF) * (100 + (1000000ULL << 32)) +
           ((chunk >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))) >>
          32;
  number = static_cast<std::uint32_t>(chunk);
  return true;
}

}  // namespace

GameText::GameText(std::string_view start, std::int64_t fileSize) : FileSize(fileSize) {
  start = start.substr(0, static_cast<std::size_t>(std::min(fileSize, GameTextLimit)));
  const std::size_t nul = start.find('\0');
  CutAtNul = nul != npos;
  Text.assign(start.substr(0, nul));
}

std::string GameKeyForm(std::string_view key) {
  if (key.empty()) return {};
  return key.front() + UpperText(key.substr(1));
}

bool GameKeyMatches(std::string_view key, std::string_view wanted) {
  if (key.size() != wanted.size() || key.empty() || key.front() != wanted.front()) return false;
  for (std::size_t i = 1; i < key.size(); ++i)
    if (UpperChar(key[i]) != UpperChar(wanted[i])) return false;
  return true;
}

bool GameKeyStarts(std::string_view line, std::string_view wanted) {
  return line.size() > wanted.size() && EndsGameKey(line[wanted.size()]) &&
         GameKeyMatches(line.substr(0, wanted.size()), wanted);
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

GameSections::GameSections(std::vector<std::string_view> headers)
    : names_(std::move(headers)), found_(names_.size()), headers_(names_.size()) {}

int GameSections::TakeBoundary(std::string_view line, std::int64_t at, platform::LineEnd before) {
  if (!StartsGameLine(at, before)) return -1;
  if (awaitsBegin_) {
    found_[static_cast<std::size_t>(open_)]->Begin = at;
    awaitsBegin_ = false;
  }
  if (line.empty() || line.front() != '[') return open_;
  if (open_ >= 0) found_[static_cast<std::size_t>(open_)]->End = at;
  open_ = -1;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (!IsSectionHeader(line, names_[i])) continue;
    headers_[i].push_back(at);
    if (!found_[i]) {
      found_[i] = GameSection{at, at, at};
      open_ = static_cast<int>(i);
      awaitsBegin_ = true;
    }
    break;
  }
  return -1;
}

void GameSections::Finish(std::int64_t end) {
  if (open_ < 0) return;
  GameSection& section = *found_[static_cast<std::size_t>(open_)];
  if (awaitsBegin_) section.Begin = end;
  section.End = end;
  open_ = -1;
  awaitsBegin_ = false;
}

std::size_t LineAt(std::string_view text, std::size_t at, std::string_view& line,
                   platform::LineEnd& end) {
  const std::size_t stop = std::min(text.find_first_of("\r\n", at), text.size());
  line = text.substr(at, stop - at);
  if (stop == text.size()) {
    end = platform::LineEnd::None;
    return stop;
  }
  if (text[stop] == '\n') {
    end = platform::LineEnd::LF;
    return stop + 1;
  }
  const bool lf = stop + 1 < text.size() && text[stop + 1] == '\n';
  end = lf ? platform::LineEnd::CRLF : platform::LineEnd::CR;
  return stop + (lf ? 2 : 1);
}

// The same rule as GameSections, by the game's line starts alone (the text's start and each
// byte after a LF), and only as far as the section's end: a large text has few of them to look
// at past the header.
std::optional<GameSection> FindGameSection(std::string_view text, std::string_view header) {
  for (std::size_t at = 0; at < text.size(); at = NextLineStart(text, at)) {
    if (!IsSectionHeader(text.substr(at), header)) continue;
    GameSection section;
    section.Header = static_cast<std::int64_t>(at);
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

// The form of the key of `length` characters that the game would find at a line start; ""
// when no key of that length can stand there.
std::string IndexKey(std::string_view text, std::size_t at, std::size_t length) {
  if (length == 0 || at + length >= text.size() || !EndsGameKey(text[at + length])) return {};
  return GameKeyForm(text.substr(at, length));
}

}  // namespace

GameSectionKeys::GameSectionKeys(std::string_view text, const GameSection& section)
    : text_(text), starts_(SectionLineStarts(text, section)) {}

GameValue GameSectionKeys::LookUp(std::string_view key) {
  if (key.empty()) return {};
  auto [index, fresh] = byLength_.try_emplace(key.size());
  if (fresh)
    for (std::int64_t start : starts_) {
      std::string at = IndexKey(text_, static_cast<std::size_t>(start), key.size());
      if (!at.empty()) index->second.emplace(std::move(at), start);
    }
  const auto found = index->second.find(GameKeyForm(key));
  if (found == index->second.end()) return {};
  return GameValueAfterKey(text_, found->second, key.size());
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
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  const char* const digits = p;
  while (p < end && *p == '0') ++p;
  const char* const significant = p;
  // Ten digits hold every 32-bit magnitude; more, and the value (which may wrap) is not used.
  std::uint64_t value = 0;
  for (std::uint32_t eight = 0; end - p >= 8 && EightDigits(p, eight); p += 8)
    value = value * 100000000 + eight;
  for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p)
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
  if (p == digits) return number;  // no digits: 0, and the sign is not taken either
  number.Used = static_cast<std::size_t>(p - text.data());
  constexpr std::uint64_t Beyond = std::uint64_t{1} << 31;  // past every 32-bit magnitude but one
  number.TooLarge = p - significant > 10 || value > (negative ? Beyond : Beyond - 1);
  const auto magnitude = static_cast<std::int64_t>(value);
  number.Value = number.TooLarge ? 0 : negative ? -magnitude : magnitude;
  return number;
}

GameNumber ReadGameCount(std::string_view value) {
  return ReadGameNumber(value.substr(0, GameCountLimit));
}

std::int64_t GameKeysToRead(const GameNumber& count) {
  return count.TooLarge ? 0 : std::max<std::int64_t>(count.Value, 0);
}

std::string GamePlayerSide(const GameValue& player) {
  return player.Found() && !player.Value.empty() ? player.Value : std::string("GoodGuy");
}

std::vector<std::string_view> GameFields(std::string_view value) {
  std::vector<std::string_view> fields;
  std::string_view field;
  for (std::size_t at = 0; NextGameField(value, at, field);) fields.push_back(field);
  return fields;
}

GameCell CellOfCoordinate(std::uint32_t coordinate) {
  GameCell cell;
  cell.Row = coordinate >> 24;
  cell.Column = (coordinate >> 8) & 0xFF;
  cell.Cell = cell.Row * 64 | cell.Column;
  cell.OffGrid = (coordinate & 0x00FF00FFu) != 0;
  return cell;
}

std::int64_t CoordinateOfCell(std::int64_t cell) { return (cell / 64) << 24 | (cell % 64) << 8; }

std::size_t CountGameFields(std::string_view value, std::size_t atMost) {
  std::size_t count = 0;
  std::string_view field;
  for (std::size_t at = 0; count < atMost && NextGameField(value, at, field);) ++count;
  return count;
}

GameBaseValue ReadGameBaseValue(std::string_view value) {
  GameBaseValue entry;
  std::size_t at = 0;
  if (!NextGameField(value, at, entry.Code)) return entry;
  entry.Fields = 1;
  while (at < value.size() && value[at] == ',') ++at;
  if (at == value.size()) return entry;
  entry.Fields = 2;
  // The number stops before the comma that ends the field: its digits are read once.
  const std::string_view rest = value.substr(at);
  entry.Number = ReadGameNumber(rest);
  std::size_t end = entry.Number.Used;
  while (end < rest.size() && rest[end] != ',') ++end;
  entry.Coordinate = rest.substr(0, end);
  // Undefined past 32 bits: the number is 0 then, and so is the cell it gives.
  entry.Cell = CellOfCoordinate(static_cast<std::uint32_t>(entry.Number.Value));
  return entry;
}

}  // namespace scenario
