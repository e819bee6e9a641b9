// The game's value rule taken piece by piece: whatever the pieces, each key gets what the rule
// gives over the text held whole, also when many keys share an "=" or wait for one CR.
#include "scenario/game_values.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// The values of keys ending before each of `froms` (rising), the text taken in pieces that end
// at `cuts` (rising, inside the text). A key is looked for before the piece that holds its end.
std::vector<GameValue> Scanned(const std::string& text, const std::vector<std::size_t>& froms,
                               std::vector<std::size_t> cuts) {
  cuts.push_back(text.size());
  GameValueScan scan;
  std::vector<GameValue> values(froms.size());
  auto collect = [&] {
    for (const GameValueScan::Settled& s : scan.Done()) {
      GameValue& v = values[s.Of];
      EXPECT_EQ(v.Result, Outcome::NoKey) << "key " << s.Of << " settled twice";
      v.Result = s.Result;
      v.EqualsAt = s.EqualsAt;
      v.ValueAt = s.ValueAt;
      v.Value = scan.Text(s);
      v.Cut = s.Cut;
    }
    scan.Clear();
  };
  std::size_t at = 0, next = 0;
  for (const std::size_t cut : cuts) {
    for (; next < froms.size() && (froms[next] < cut || cut == text.size()); ++next)
      scan.Look(static_cast<GameValueScan::Key>(next), static_cast<std::int64_t>(froms[next]));
    scan.Take(std::string_view(text).substr(at, cut - at), static_cast<std::int64_t>(at));
    collect();
    at = cut;
  }
  scan.Finish(static_cast<std::int64_t>(text.size()));
  collect();
  return values;
}

TEST(GameValues, EachKeyGetsTheRulesValueHoweverTheTextIsCut) {
  std::mt19937 random(7);
  // Few kinds of bytes, so that every pattern occurs; long runs test the cut at 126.
  const std::string alphabet = "==,,  \t\r\n\naAx1";
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::string text;
    const std::size_t length = random() % 3 == 0 ? 400 : 40;
    while (text.size() < length) {
      if (random() % 20 == 0)
        text += std::string(random() % 140, random() % 2 ? 'b' : ' ');
      else
        text += alphabet[random() % alphabet.size()];
    }
    std::vector<std::size_t> froms;
    for (std::size_t at = 0; at <= text.size(); ++at)
      if (random() % 6 == 0) froms.push_back(at);
    std::vector<std::size_t> cuts;
    for (std::size_t at = 1; at < text.size(); ++at)
      if (random() % (round % 4 == 0 ? 1 : 9) == 0) cuts.push_back(at);
    const std::vector<GameValue> whole = Scanned(text, froms, {});
    const std::vector<GameValue> pieces = Scanned(text, froms, cuts);
    for (std::size_t k = 0; k < froms.size(); ++k) {
      SCOPED_TRACE("key ending before " + std::to_string(froms[k]));
      const GameValue want = ByTheRule(text, froms[k]);
      EXPECT_EQ(whole[k], want);
      EXPECT_EQ(pieces[k], want);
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
  std::vector<std::size_t> lines;  // the pieces a line reader would hand over
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at)
    if (at + 1 < text.size()) lines.push_back(at + 1);
  const std::vector<GameValue> values = Scanned(text, froms, lines);
  EXPECT_EQ(values.front().Value, ByTheRule(text, froms.front()).Value);
  EXPECT_EQ(values[49999].Value, values.front().Value);
  for (std::size_t k : {std::size_t{50000}, std::size_t{99999}})
    EXPECT_EQ(values[k], ByTheRule(text, froms[k]));
  EXPECT_TRUE(values[50000].Cut) << "its value runs on over 50,000 lines";
}

}  // namespace
