/*
 * Finds the values of keys in text that arrives piece by piece, as the game would take them. A key
 * passes through three stages: it waits in pending_ for a "=", shares a group with the others that
 * took the same "=" while the value's text gathers, and is settled with a result. The indexes
 * grouped_, firstGroup_ and firstHungry_ only move forward over these lists until Clear resets
 * them. For each line the caller gives Look, TakeLine and TakeEnd in that order, and Finish at the
 * text's end. GameValueAfterKey runs the whole course for a single key.
 */
#include "scenario/game_values.h"

#include <algorithm>

#include "scenario/game_rules.h"

namespace scenario {
namespace {

constexpr std::size_t npos = std::string_view::npos;

}  // namespace

void GameValueScan::Look(Key key, std::int64_t from) { pending_.push_back({key, from}); }

// Takes what the game keeps of `bytes`, at offset `at`, into a value that has found its "=".
void GameValueScan::Gather(Group& group, std::string_view bytes, std::int64_t at) {
  if (group.Full()) return;
  // The "=" lies in these bytes, so everything up to and including it is dropped; for later pieces
  // it lies before `at` and nothing is.
  if (group.EqualsAt >= at) {
    const auto skip = static_cast<std::size_t>(group.EqualsAt + 1 - at);
    bytes.remove_prefix(std::min(skip, bytes.size()));
    at = group.EqualsAt + 1;
  }
  if (group.ValueAt < 0) {
    std::size_t first = 0;
    while (first < bytes.size() && bytes[first] == ' ') ++first;
    // Only blanks so far: ValueAt stays -1 and the search goes on in the next piece. A LF is no
    // blank, so after "=  " and a lone LF the value starts at that LF.
    if (first == bytes.size()) return;
    group.ValueAt = at + static_cast<std::int64_t>(first);
    bytes.remove_prefix(first);
  }
  // One character beyond the limit is kept so that Settle can tell a cut: of 130 characters 127
  // are stored, and 127 > 126 sets Cut.
  group.Text.append(bytes.substr(0, GameValueLimit + 1 - group.Text.size()));
}

void GameValueScan::Settle(Group& group, GameValue::Outcome result) {
  Settled settled;
  settled.Result = result;
  settled.EqualsAt = group.EqualsAt;
  settled.ValueAt = group.ValueAt;
  if (result == GameValue::Outcome::Found) {
    settled.Value = GameKeptValue(group.Text);
    settled.Cut = group.Text.size() > GameValueLimit;
  }
  // Keys that shared the "=" each get an entry of their own, with the same value.
  for (std::size_t k = group.First; k < group.Last; ++k) {
    settled.Of = pending_[k].Of;
    settled_.push_back(settled);
  }
}

void GameValueScan::TakeLine(std::string_view line, std::int64_t at) {
  // Every key waiting for "=" takes the first one at or after its end.
  while (grouped_ < pending_.size()) {
    // A key from an earlier line searches from this line's start, one from this line from its own
    // end.
    const auto from = static_cast<std::size_t>(std::min<std::int64_t>(
        std::max(pending_[grouped_].From, at) - at, static_cast<std::int64_t>(line.size())));
    // Mostly the "=" follows the key at once.
    const std::size_t equals =
        from < line.size() && line[from] == '=' ? from : line.find('=', from);
    if (equals == npos) break;
    Group& group = groups_.emplace_back();
    group.First = grouped_;
    // With "000 ", a LF and "001=A", key 000 waits from 3 and 001 from 8; the "=" at 8 serves
    // both.
    group.EqualsAt = at + static_cast<std::int64_t>(equals);
    while (grouped_ < pending_.size() && pending_[grouped_].From <= group.EqualsAt) ++grouped_;
    group.Last = grouped_;
  }
  // Every open value has seen what those opened after it see, so they fill up in order: those
  // before firstHungry_ keep no more.
  for (std::size_t g = firstHungry_; g < groups_.size(); ++g) Gather(groups_[g], line, at);
  while (firstHungry_ < groups_.size() && groups_[firstHungry_].Full()) ++firstHungry_;
}

void GameValueScan::TakeEnd(platform::LineEnd end, std::int64_t at) {
  switch (end) {
    case platform::LineEnd::None:
      return;
    case platform::LineEnd::LF:
      for (std::size_t g = firstHungry_; g < groups_.size(); ++g) Gather(groups_[g], "\n", at);
      while (firstHungry_ < groups_.size() && groups_[firstHungry_].Full()) ++firstHungry_;
      return;
    case platform::LineEnd::CR:
    case platform::LineEnd::CRLF:
      for (; firstGroup_ < groups_.size(); ++firstGroup_) {
        Group& group = groups_[firstGroup_];
        // Nothing but blanks came before the CR, so the value is empty and stands at the CR.
        if (group.ValueAt < 0) group.ValueAt = at;
        Settle(group, GameValue::Outcome::Found);
      }
      firstHungry_ = firstGroup_;
      return;
  }
}

void GameValueScan::Finish(std::int64_t end) {
  for (; firstGroup_ < groups_.size(); ++firstGroup_) {
    Group& group = groups_[firstGroup_];
    if (group.ValueAt < 0) group.ValueAt = end;
    // Text already gathered is not handed on: Settle fills Value only for Found.
    Settle(group, GameValue::Outcome::NoCR);
  }
  firstHungry_ = firstGroup_;
  if (grouped_ < pending_.size()) {
    Group& rest = groups_.emplace_back();
    rest.First = grouped_;
    rest.Last = grouped_ = pending_.size();
    rest.EqualsAt = -1;
    Settle(rest, GameValue::Outcome::NoEquals);
    firstGroup_ = firstHungry_ = groups_.size();
  }
}

void GameValueScan::Resume(Key key, std::int64_t equalsAt, std::int64_t valueAt,
                           std::string_view text) {
  pending_.push_back({key, equalsAt});
  Group& group = groups_.emplace_back();
  group.First = grouped_;
  // The group takes every key from grouped_ on, so one still waiting for its "=" would wrongly be
  // drawn in.
  group.Last = grouped_ = pending_.size();
  group.EqualsAt = equalsAt;
  group.ValueAt = valueAt;
  group.Text.assign(text);
  while (firstHungry_ < groups_.size() && groups_[firstHungry_].Full()) ++firstHungry_;
}

void GameValueScan::Clear() {
  settled_.clear();
  // Open keys still need their groups and the indexes into both lists, so only the settled entries
  // go.
  if (Open()) return;
  pending_.clear();
  groups_.clear();
  grouped_ = firstGroup_ = firstHungry_ = 0;
}

GameValue GameValueAfterKey(std::string_view text, std::int64_t keyAt, std::size_t length) {
  GameValueScan scan;
  scan.Look(0, keyAt + static_cast<std::int64_t>(length));
  for (auto at = static_cast<std::size_t>(keyAt); at < text.size() && scan.Open();) {
    std::string_view line;
    platform::LineEnd end = platform::LineEnd::None;
    const std::size_t next = LineAt(text, at, line, end);
    scan.TakeLine(line, static_cast<std::int64_t>(at));
    scan.TakeEnd(end, static_cast<std::int64_t>(at + line.size()));
    at = next;
  }
  // Does nothing if a CR has already settled the key; otherwise it settles it, so Done always
  // holds one entry here.
  scan.Finish(static_cast<std::int64_t>(text.size()));
  const GameValueScan::Settled& settled = scan.Done().front();
  GameValue value;
  value.Result = settled.Result;
  value.KeyAt = keyAt;
  value.EqualsAt = settled.EqualsAt;
  value.ValueAt = settled.ValueAt;
  // Copied into a string, since the settled view points into the local scan.
  value.Value = settled.Value;
  value.Cut = settled.Cut;
  return value;
}

}  // namespace scenario
