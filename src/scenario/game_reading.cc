#include "scenario/game_reading.h"

#include <algorithm>
#include <new>

#include "platform/files/page_memory.h"
#include "scenario/text_helpers.h"

namespace scenario {
namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view BasicHeader = "[BASIC]";
constexpr std::string_view TriggersHeader = "[TRIGGERS]";
constexpr std::string_view PlayerKeyName = "Player";
constexpr std::string_view CountKeyName = "Count";

// The number of a line's key when the game finds it there as it asks for BaseKey(number) ("000"
// and "1000" are such keys, "0000" and "12" are not), and where the key ends; -1 otherwise.
std::int64_t KeyNumber(std::string_view line, std::size_t& end) {
  std::int64_t number = 0;
  for (end = 0; end < line.size() && line[end] >= '0' && line[end] <= '9'; ++end) {
    if (end == 18) return -1;  // far past any Count
    number = number * 10 + (line[end] - '0');
  }
  if (end == line.size() || !EndsGameKey(line[end])) return -1;
  if (end < 3 || (end > 3 && line.front() == '0')) return -1;
  return number;
}

// A field up to the first LF in it.
std::string_view OnItsLine(std::string_view field) { return field.substr(0, field.find('\n')); }

}  // namespace

GameReading::GameReading(bool details)
    : details_(details), sections_({BasicHeader, StructuresHeader, BaseHeader, TriggersHeader}) {}

void GameReading::Take(std::string_view line, std::int64_t at, platform::LineEnd before) {
  TakeLine(line, at, before);
  const int in = sections_.Open();
  everyLine_ = in == Base || direct_ || sections_.AwaitsBegin() || scan_.Open() ||
               (in == Basic && !playerSeen_);
}

void GameReading::TakeLine(std::string_view line, std::int64_t at, platform::LineEnd before) {
  // The end of the line before stands right before this one.
  if (direct_) EndDirect(before);
  if (scan_.Open()) {
    scan_.TakeEnd(before, lineEnd_);
    Settle();
  }
  lineEnd_ = at + static_cast<std::int64_t>(line.size());
  // Most lines are neither a key the game looks for nor part of a value it is taking.
  if (sections_.Open() != Base && sections_.Open() != Basic && !scan_.Open() &&
      !sections_.AwaitsBegin() && (line.empty() || line.front() != '['))
    return;
  const int section = sections_.Take(line, at, before);
  if (section == Basic && !playerSeen_ && GameKeyStarts(line, PlayerKeyName)) {
    playerSeen_ = true;
    player_.KeyAt = at;
    scan_.Look(PlayerKey, at + static_cast<std::int64_t>(PlayerKeyName.size()));
  } else if (section == Base) {
    TakeBaseKey(line, at);
  }
  if (scan_.Open()) scan_.TakeLine(line, at);
}

void GameReading::TakeBaseKey(std::string_view line, std::int64_t at) {
  // The key's first letter is matched exactly: most lines are not Count by it alone.
  if (!countSeen_ && !line.empty() && line.front() == CountKeyName.front() &&
      GameKeyStarts(line, CountKeyName)) {
    countSeen_ = true;
    count_.KeyAt = at;
    scan_.Look(CountKey, at + static_cast<std::int64_t>(CountKeyName.size()));
    return;
  }
  std::size_t keyEnd = 0;
  const std::int64_t number = KeyNumber(line, keyEnd);
  if (number < 0) return;
  // Keys and value offsets are kept in 32 bits: beyond them, as when memory runs out.
  if (numbered_.size() >= NoNumber - FirstNumbered) throw std::bad_alloc();
  Numbered& key = numbered_.emplace_back();
  key.Number = number < NoNumber ? static_cast<std::uint32_t>(number) : NoNumber;
  if (details_) positions_.push_back({at, -1, -1});
  const auto k = static_cast<std::uint32_t>(numbered_.size() - 1);
  // Mostly the "=" follows the key at once. KeyNumber leaves keyEnd within the line.
  const std::size_t equals = scan_.Open()            ? npos
                             : line[keyEnd] == '=' ? keyEnd
                                                   : line.find('=', keyEnd);
  if (equals == npos) {
    scan_.Look(FirstNumbered + k, at + static_cast<std::int64_t>(keyEnd));
    return;
  }
  std::size_t first = equals + 1;
  while (first < line.size() && line[first] == ' ') ++first;
  const std::string_view text = line.substr(first, GameValueLimit + 1);
  if (values_.size() + text.size() >= NoNumber) throw std::bad_alloc();
  // What the game keeps of it if a CR ends the line.
  const std::string_view kept = GameKeptValue(text);
  key.Offset = static_cast<std::uint32_t>(values_.size());
  key.Length = static_cast<std::uint8_t>(kept.size());
  key.Cut = text.size() > GameValueLimit;
  direct_ = Direct{k, static_cast<std::uint32_t>(text.size()),
                   at + static_cast<std::int64_t>(equals),
                   first < line.size() ? at + static_cast<std::int64_t>(first) : -1};
  values_ += text;
}

void GameReading::EndDirectOtherwise(platform::LineEnd end) {
  const Direct direct = *direct_;
  direct_.reset();
  Numbered& key = numbered_[direct.Line];
  if (end != platform::LineEnd::CR && end != platform::LineEnd::CRLF) {
    scan_.Resume(FirstNumbered + direct.Line, direct.EqualsAt, direct.ValueAt,
                 std::string_view(values_).substr(key.Offset));
    values_.resize(key.Offset);
    return;
  }
  key.Result = GameValue::Outcome::Found;
  if (direct.Taken != key.Length) values_.resize(key.Offset + key.Length);
  if (details_) {
    positions_[direct.Line].EqualsAt = direct.EqualsAt;
    positions_[direct.Line].ValueAt = direct.ValueAt < 0 ? lineEnd_ : direct.ValueAt;
  }
}

void GameReading::Settle() {
  if (scan_.Done().empty()) return;
  for (const GameValueScan::Settled& settled : scan_.Done()) {
    const std::string_view text = settled.Value;
    if (settled.Of < FirstNumbered) {
      GameValue& value = settled.Of == PlayerKey ? player_ : count_;
      value.Result = settled.Result;
      value.EqualsAt = settled.EqualsAt;
      value.ValueAt = settled.ValueAt;
      value.Value = text;
      value.Cut = settled.Cut;
      continue;
    }
    const std::size_t k = settled.Of - FirstNumbered;
    if (values_.size() + text.size() >= NoNumber) throw std::bad_alloc();
    Numbered& key = numbered_[k];
    key.Result = settled.Result;
    key.Offset = static_cast<std::uint32_t>(values_.size());
    key.Length = static_cast<std::uint8_t>(text.size());
    key.Cut = settled.Cut;
    values_ += text;
    lineFeedInValues_ = lineFeedInValues_ || text.find('\n') != std::string_view::npos;
    if (details_) {
      positions_[k].EqualsAt = settled.EqualsAt;
      positions_[k].ValueAt = settled.ValueAt;
    }
  }
  scan_.Clear();
}

void GameReading::Finish(std::int64_t end, platform::LineEnd last) {
  if (direct_) EndDirect(last);
  everyLine_ = false;
  if (scan_.Open()) {
    scan_.TakeEnd(last, lineEnd_);
    Settle();
  }
  sections_.Finish(end);
  scan_.Finish(end);
  Settle();
  ListEntries();
}

GameNumber GameReading::Count() const {
  return count_.Found() ? ReadGameCount(count_.Value) : GameNumber{};
}

void GameReading::ListEntries() {
  const std::int64_t count = GameKeysToRead(Count());
  // The first line of each number. The numbers from 0 on without a gap are at most as many as
  // the lines.
  std::vector<std::uint32_t> first(static_cast<std::size_t>(std::min<std::int64_t>(
                                       count, static_cast<std::int64_t>(numbered_.size()))),
                                   Missing);
  for (std::size_t k = 0; k < numbered_.size(); ++k) {
    const std::uint32_t number = numbered_[k].Number;
    if (number < first.size() && first[number] == Missing)
      first[number] = static_cast<std::uint32_t>(k);
  }
  platform::ReserveBroughtIn(read_, first.size());
  for (std::int64_t n = 0; n < count; ++n) {
    const std::uint32_t k =
        n < static_cast<std::int64_t>(first.size()) ? first[static_cast<std::size_t>(n)] : Missing;
    read_.push_back(k);
    if (k == Missing || numbered_[k].Result != GameValue::Outcome::Found) break;
    // Without details UsableEntries stops at a value without a coordinate itself.
    if (details_ && CountGameFields(ValueOf(numbered_[k]), 2) < 2) break;
  }
}

GameBaseEntry GameReading::Entry(std::size_t i) const {
  GameBaseEntry entry;
  entry.Number = static_cast<std::int64_t>(i);
  const std::uint32_t k = read_[i];
  if (k == Missing) return entry;
  const Numbered& key = numbered_[k];
  GameValue& value = entry.Value;
  value.Result = key.Result;
  value.Value = ValueOf(key);
  value.Cut = key.Cut;
  if (details_) {
    value.KeyAt = positions_[k].KeyAt;
    value.EqualsAt = positions_[k].EqualsAt;
    value.ValueAt = positions_[k].ValueAt;
  }
  if (!value.Found()) return entry;
  const GameBaseValue read = ReadGameBaseValue(value.Value);
  if (read.Fields >= 1) entry.Fields.emplace_back(read.Code);
  if (read.Fields >= 2) {
    entry.Fields.emplace_back(read.Coordinate);
    entry.Coordinate = read.Number;
    entry.Cell = read.Cell;
  }
  return entry;
}

std::vector<OldBaseEntry> GameReading::UsableEntries() {
  std::vector<OldBaseEntry> entries;
  platform::ReserveBroughtIn(entries, read_.size());
  for (const std::uint32_t k : read_) {
    if (k == Missing || numbered_[k].Result != GameValue::Outcome::Found) break;
    const std::string_view value = ValueOf(numbered_[k]);
    GameBaseValue read = ReadGameBaseValue(value);
    if (read.Fields < 2) break;
    // A value that ran on over a lone LF: the rewrite writes each entry on a line of its own,
    // where the rest would stand at a line start and could be taken for another key. The
    // number stops at the LF anyway.
    if (lineFeedInValues_ && value.find('\n') != std::string_view::npos) {
      read.Code = OnItsLine(read.Code);
      read.Coordinate = OnItsLine(read.Coordinate);
    }
    entries.push_back({read.Code, read.Coordinate, static_cast<std::int32_t>(read.Cell.Cell),
                       !read.Number.TooLarge});
  }
  std::vector<Numbered>().swap(numbered_);
  std::vector<Positions>().swap(positions_);
  std::vector<std::uint32_t>().swap(read_);
  return entries;
}

void ReadGameText(std::string_view text, GameReading& reading) {
  const platform::LineEnd last =
      ForEachLine(text, [&](std::string_view line, std::int64_t at, platform::LineEnd before) {
        reading.Take(line, at, before);
      });
  reading.Finish(static_cast<std::int64_t>(text.size()), last);
}

}  // namespace scenario
