// The game's value rule taken line by line: each key gets what the rule gives over the text held
// whole, however the line ends fall, also when many keys share an "=" or wait for one CR.
#include "scenario/game_values.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "scenario/game_rules.h"
#include "scenario/game_value_printer.h"
namespace {

using scenario::GameValue;
using scenario::GameValueScan;
using Outcome = GameValue::Outcome;

// The rule as it is stated, over the whole text: the value of a key that ends before `from`.
GameValue ByTheRule(const std::string& text, std::size_t from) {
  GameValue value;
  const std::size_t equals = text.find('=', from);
  if (equals == std::string::npos) {
    value.Result = Outcome::NoEquals;
    return value;
  }
  value.EqualsAt = static_cast<std::int64_t>(equals);
  std::size_t first = equals + 1;
  while (first < text.size() && text[first] == ' ') ++first;
  value.ValueAt = static_cast<std::int64_t>(first);
  const std::size_t cr = text.find('\r', first);
  if (cr == std::string::npos) {
    value.Result = Outcome::NoCR;
    return value;
  }
  std::string kept = text.substr(first, cr - first);
  value.Cut = kept.size() > scenario::GameValueLimit;
  kept.resize(std::min(kept.size(), scenario::GameValueLimit));
  while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t')) kept.pop_back();
  value.Value = kept;
  value.Result = Outcome::Found;
  return value;
}

// The values of keys ending before each of `froms` (rising, each inside a line or at its end),
// the text taken line by line.
std::vector<GameValue> Scanned(const std::string& text, const std::vector<std::size_t>& froms) {
  GameValueScan scan;
  std::vector<GameValue> values(froms.size());
  auto collect = [&] {
    for (const GameValueScan::Settled& s : scan.Done()) {
      GameValue& v = values[s.Of];
      EXPECT_EQ(v.Result, Outcome::NoKey) << "key " << s.Of << " settled twice";
      v.Result = s.Result;
      v.EqualsAt = s.EqualsAt;
      v.ValueAt = s.ValueAt;
      v.Value = s.Value;
      v.Cut = s.Cut;
    }
    scan.Clear();
  };
  std::size_t next = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::string_view line;
    platform::LineEnd end = platform::LineEnd::None;
    const std::size_t after = scenario::LineAt(text, at, line, end);
    for (; next < froms.size() && froms[next] <= at + line.size(); ++next)
      scan.Look(static_cast<GameValueScan::Key>(next), static_cast<std::int64_t>(froms[next]));
    scan.TakeLine(line, static_cast<std::int64_t>(at));
    scan.TakeEnd(end, static_cast<std::int64_t>(at + line.size()));
    collect();
    at = after;
  }
  for (; next < froms.size(); ++next)
    scan.Look(static_cast<GameValueScan::Key>(next), static_cast<std::int64_t>(froms[next]));
  scan.Finish(static_cast<std::int64_t>(text.size()));
  collect();
  return values;
}

// Random key ends inside the lines of `text`, or at their ends.
std::vector<std::size_t> KeyEnds(const std::string& text, std::mt19937& random) {
  std::vector<std::size_t> froms;
  for (std::size_t at = 0; at < text.size();) {
    std::string_view line;
    platform::LineEnd end = platform::LineEnd::None;
    const std::size_t after = scenario::LineAt(text, at, line, end);
    for (std::size_t k = at; k <= at + line.size(); ++k)
      if (random() % 4 == 0) froms.push_back(k);
    at = after;
  }
  if (text.empty() || random() % 2) froms.push_back(text.size());
  return froms;
}

TEST(GameValues, EachKeyGetsWhatTheRuleGivesOverTheWholeText) {
  std::mt19937 random(7);
  // Few kinds of bytes, so that every pattern occurs; long runs test the cut at 126.
  const std::string alphabet = "==,,  \t\r\n\naAx1";
  for (int round = 0; round < 1000; ++round) {
    SCOPED_TRACE(round);
    std::string text;
    const std::size_t length = random() % 3 == 0 ? 400 : 40;
    while (text.size() < length) {
      if (random() % 20 == 0)
        text += std::string(random() % 140, random() % 2 ? 'b' : ' ');
      else
        text += alphabet[random() % alphabet.size()];
    }
    const std::vector<std::size_t> froms = KeyEnds(text, random);
    const std::vector<GameValue> values = Scanned(text, froms);
    for (std::size_t k = 0; k < froms.size(); ++k) {
      SCOPED_TRACE("key ending before " + std::to_string(froms[k]));
      EXPECT_EQ(values[k], ByTheRule(text, froms[k]));
    }
  }
}

TEST(GameValues, ManyKeysShareOneEqualsAndOneCR) {
  // Keys without "=" of their own, then lines of LF alone: all wait, then all end at one CR.
  std::string text;
  std::vector<std::size_t> froms;
  for (int i = 0; i < 50000; ++i) {
    froms.push_back(text.size() + 3);
    text += "000\n";
  }
  text += "x=shared\n";
  for (int i = 0; i < 50000; ++i) {
    froms.push_back(text.size() + 3);
    text += "001=v" + std::to_string(i) + "\n";
  }
  text += "\r\n";
  const std::vector<GameValue> values = Scanned(text, froms);
  EXPECT_EQ(values.front().Value, ByTheRule(text, froms.front()).Value);
  EXPECT_EQ(values[49999].Value, values.front().Value);
  for (std::size_t k : {std::size_t{50000}, std::size_t{99999}})
    EXPECT_EQ(values[k], ByTheRule(text, froms[k]));
  EXPECT_TRUE(values[50000].Cut) << "its value runs on over 50,000 lines";
}

}  // namespace
