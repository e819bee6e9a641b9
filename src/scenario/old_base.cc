#include "scenario/old_base.h"

#include <algorithm>
#include <limits>
#include <new>

#include "platform/files/page_memory.h"
#include "scenario/game_keys.h"
#include "scenario/text_helpers.h"

namespace scenario {
namespace {

constexpr std::size_t CountWaiting = std::numeric_limits<std::size_t>::max();
// The game keeps this much of the Count value: "000000000000003" is 0.
constexpr std::size_t CountCharacters = 14;

// The number of a line's key when the game asks for that key as BaseKey(number) ("000" and
// "1000" are such keys, "0000" and "12" are not), and where the key ends; -1 otherwise, also for
// a key that neither "=" nor a blank follows.
std::int64_t KeyNumber(std::string_view line, std::size_t& end) {
  std::int64_t number = 0;
  for (end = 0; end < line.size() && line[end] >= '0' && line[end] <= '9'; ++end) {
    if (end == 18) return -1;
    number = number * 10 + (line[end] - '0');
  }
  if (end == line.size() || (line[end] != '=' && line[end] != ' ')) return -1;
  if (end < 3 || (end > 3 && line.front() == '0')) return -1;
  return number;
}

}  // namespace

void OldBaseReader::SetValue(Value& value, std::string_view afterEquals) {
  const std::string_view text = GameValue(afterEquals);
  // Beyond what the offsets reach: as when memory runs out.
  if (values_.size() + text.size() >= Value::Unknown) throw std::bad_alloc();
  value = {static_cast<std::uint32_t>(values_.size()), static_cast<std::uint32_t>(text.size())};
  values_ += text;
}

OldBaseReader::Value& OldBaseReader::AddValue(Value& value, std::string_view afterKey) {
  // Mostly the "=" follows the key at once.
  const std::size_t equals = afterKey.front() == '=' ? 0 : afterKey.find('=');
  if (equals != std::string_view::npos) SetValue(value, afterKey.substr(equals + 1));
  return value;
}

std::string_view OldBaseReader::TextOf(const Value& value) const {
  return std::string_view(values_).substr(value.Offset, value.Length);
}

void OldBaseReader::Take(std::string_view line) {
  if (!waiting_.empty()) {
    if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
      for (const std::size_t k : waiting_)
        SetValue(k == CountWaiting ? count_ : numbered_[k].Text, line.substr(equals + 1));
      waiting_.clear();
    }
  }
  if (!countSeen_) {
    if (const std::optional<std::string_view> rest = AfterGameKey(line, "Count")) {
      countSeen_ = true;
      if (!AddValue(count_, *rest).Known()) waiting_.push_back(CountWaiting);
      return;
    }
  }
  std::size_t keyEnd = 0;
  const std::int64_t number = KeyNumber(line, keyEnd);
  if (number < 0) return;
  numbered_.push_back({number, {}});
  if (!AddValue(numbered_.back().Text, line.substr(keyEnd)).Known())
    waiting_.push_back(numbered_.size() - 1);
}

std::vector<OldBaseEntry> OldBaseReader::Entries() {
  std::vector<OldBaseEntry> entries;
  if (countSeen_ && count_.Known()) {
    // The first line of each key is the one the game reads. The keys from 000 on without a gap
    // are at most as many as the numbered lines.
    std::vector<const Value*> first(numbered_.size(), nullptr);
    for (const Numbered& line : numbered_) {
      if (line.Number >= static_cast<std::int64_t>(first.size())) continue;
      const Value*& slot = first[static_cast<std::size_t>(line.Number)];
      if (slot == nullptr) slot = &line.Text;
    }
    const std::int64_t count = LeadingNumber(TextOf(count_).substr(0, CountCharacters));
    platform::ReserveBroughtIn(entries, static_cast<std::size_t>(std::clamp<std::int64_t>(
                                            count, 0, static_cast<std::int64_t>(first.size()))));
    for (std::int64_t i = 0; i < count && i < static_cast<std::int64_t>(first.size()); ++i) {
      const Value* text = first[static_cast<std::size_t>(i)];
      if (text == nullptr || !text->Known()) break;
      const std::string_view value = TextOf(*text);
      const std::size_t comma = value.find(',');
      if (comma == std::string_view::npos || comma == 0) break;
      const std::string_view rest = value.substr(comma + 1);
      const std::string_view coordinate = rest.substr(0, rest.find(','));
      entries.push_back({value.substr(0, comma), coordinate,
                         GameCell(static_cast<std::uint32_t>(LeadingNumber(coordinate)))});
    }
  }
  std::vector<Numbered>().swap(numbered_);
  return entries;
}

}  // namespace scenario
