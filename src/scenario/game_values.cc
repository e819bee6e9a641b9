#include "scenario/game_values.h"

#include <algorithm>

namespace scenario {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Where in `bytes`, which start at `at`, the bytes after offset `after` begin.
std::size_t After(std::int64_t after, std::string_view bytes, std::int64_t at) {
  if (after + 1 <= at) return 0;
  return static_cast<std::size_t>(
      std::min<std::int64_t>(after + 1 - at, static_cast<std::int64_t>(bytes.size())));
}

// Takes what the game keeps of `bytes`, at offset `at`, into a value that has found its "=".
void Gather(std::string_view bytes, std::int64_t at, std::int64_t& valueAt, std::string& text) {
  if (text.size() > GameValueLimit) return;
  std::size_t i = 0;
  if (valueAt < 0) {
    while (i < bytes.size() && bytes[i] == ' ') ++i;
    if (i == bytes.size()) return;
    valueAt = at + static_cast<std::int64_t>(i);
  }
  text.append(bytes.substr(i, GameValueLimit + 1 - text.size()));
}

}  // namespace

void GameValueScan::Look(Key key, std::int64_t from) { pending_.push_back({key, from}); }

void GameValueScan::Settle(Group& group, GameValue::Outcome result) {
  Settled settled;
  settled.Result = result;
  settled.EqualsAt = group.EqualsAt;
  settled.ValueAt = group.ValueAt;
  if (result == GameValue::Outcome::Found) {
    std::string_view kept = std::string_view(group.Text).substr(0, GameValueLimit);
    const std::size_t last = kept.find_last_not_of(" \t");
    kept = kept.substr(0, last == npos ? 0 : last + 1);
    settled.TextAt = settledText_.size();
    settled.TextLength = kept.size();
    settled.Cut = group.Text.size() > GameValueLimit;
    settledText_ += kept;
  }
  for (std::size_t k = group.First; k < group.Last; ++k) {
    settled.Of = pending_[k].Of;
    settled_.push_back(settled);
  }
}

void GameValueScan::Forget() {
  pending_.clear();
  grouped_ = 0;
  groups_.clear();
  firstGroup_ = firstHungry_ = 0;
}

void GameValueScan::Take(std::string_view bytes, std::int64_t at) {
  if (bytes.empty() || !Open()) return;
  const std::int64_t end = at + static_cast<std::int64_t>(bytes.size());
  // Every key waiting for "=" takes the first one at or after its end.
  while (grouped_ < pending_.size()) {
    const std::int64_t from = std::max(pending_[grouped_].From, at);
    if (from >= end) break;
    const std::size_t equals = bytes.find('=', static_cast<std::size_t>(from - at));
    if (equals == npos) break;
    Group group;
    group.First = grouped_;
    group.EqualsAt = at + static_cast<std::int64_t>(equals);
    while (grouped_ < pending_.size() && pending_[grouped_].From <= group.EqualsAt) ++grouped_;
    group.Last = grouped_;
    groups_.push_back(std::move(group));
  }
  // Each open value ends at the first CR after its "=". Values are open in the order of their
  // "=", so the CR that ends one is never before the one that ended the one before it.
  std::size_t cr = npos;
  bool crKnown = false;
  while (firstGroup_ < groups_.size()) {
    Group& group = groups_[firstGroup_];
    const std::size_t from = After(group.EqualsAt, bytes, at);
    if (!crKnown || (cr != npos && cr < from)) {
      cr = bytes.find('\r', from);
      crKnown = true;
    }
    if (cr == npos) break;
    Gather(bytes.substr(from, cr - from), at + static_cast<std::int64_t>(from), group.ValueAt,
           group.Text);
    if (group.ValueAt < 0) group.ValueAt = at + static_cast<std::int64_t>(cr);
    Settle(group, GameValue::Outcome::Found);
    ++firstGroup_;
  }
  // The rest take what they keep. Every open value has seen the bytes of those opened after
  // it, so they fill up in order: those before firstHungry_ need no more.
  firstHungry_ = std::max(firstHungry_, firstGroup_);
  for (std::size_t g = firstHungry_; g < groups_.size(); ++g) {
    Group& group = groups_[g];
    const std::size_t from = After(group.EqualsAt, bytes, at);
    Gather(bytes.substr(from), at + static_cast<std::int64_t>(from), group.ValueAt, group.Text);
  }
  while (firstHungry_ < groups_.size() && groups_[firstHungry_].Full()) ++firstHungry_;
  if (!Open()) Forget();
}

void GameValueScan::Finish(std::int64_t end) {
  for (; firstGroup_ < groups_.size(); ++firstGroup_) {
    Group& group = groups_[firstGroup_];
    if (group.ValueAt < 0) group.ValueAt = end;
    Settle(group, GameValue::Outcome::NoCR);
  }
  if (grouped_ < pending_.size()) {
    Group rest;
    rest.First = grouped_;
    rest.Last = pending_.size();
    rest.EqualsAt = -1;
    Settle(rest, GameValue::Outcome::NoEquals);
  }
  Forget();
}

void GameValueScan::Clear() {
  settled_.clear();
  settledText_.clear();
}

GameValue GameValueAfterKey(std::string_view text, std::int64_t keyAt, std::size_t length) {
  GameValueScan scan;
  const std::int64_t from = keyAt + static_cast<std::int64_t>(length);
  scan.Look(0, from);
  scan.Take(text.substr(static_cast<std::size_t>(from)), from);
  scan.Finish(static_cast<std::int64_t>(text.size()));
  const GameValueScan::Settled& settled = scan.Done().front();
  GameValue value;
  value.Result = settled.Result;
  value.KeyAt = keyAt;
  value.EqualsAt = settled.EqualsAt;
  value.ValueAt = settled.ValueAt;
  value.Value = scan.Text(settled);
  value.Cut = settled.Cut;
  return value;
}

}  // namespace scenario
