// The game's player and [Base] entries, read line by line, are what its lookups give over the
// text held whole: sections found after a LF only, keys at the game's line starts, values up to
// the next CR wherever that is, Count and the keys up to the first the game cannot use. Also
// when the caller leaves out the lines the reading says it does not need.
#include "scenario/game_reading.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "scenario/game_value_printer.h"
#include "scenario/text_helpers.h"

namespace {

using platform::LineEnd;
using scenario::GameReading;
using scenario::GameValue;

// What the lookups over the whole text give: the player's value, Count's, and the entries from
// 000 up to the one the game stops at.
struct Reading {
  std::optional<scenario::GameSection> Base, Structures;
  GameValue Player, Count;
  std::vector<GameValue> Entries;
};

Reading LookedUp(const std::string& text) {
  Reading reading;
  reading.Structures = scenario::FindGameSection(text, scenario::StructuresHeader);
  reading.Base = scenario::FindGameSection(text, scenario::BaseHeader);
  if (const auto basic = scenario::FindGameSection(text, "[BASIC]"))
    reading.Player = scenario::LookUpGameKey(text, *basic, "Player");
  const auto base = scenario::FindGameSection(text, "[BASE]");
  if (!base) return reading;
  scenario::GameSectionKeys keys(text, *base);
  reading.Count = keys.LookUp("Count");
  const std::int64_t count =
      reading.Count.Found() ? scenario::GameKeysToRead(scenario::ReadGameCount(reading.Count.Value))
                            : 0;
  for (std::int64_t i = 0; i < count; ++i) {
    reading.Entries.push_back(keys.LookUp(scenario::BaseKey(i)));
    const GameValue& value = reading.Entries.back();
    if (!value.Found() || scenario::ReadGameBaseValue(value.Value).Fields < 2) break;
  }
  return reading;
}

// The same read line by line, every line or only those the reading asks for.
Reading Streamed(const std::string& text, bool leaveOut) {
  GameReading game(true);
  const LineEnd last =
      scenario::ForEachLine(text, [&](std::string_view line, std::int64_t at, LineEnd before) {
        if (leaveOut && !game.NeedsEveryLine() && (line.empty() || line.front() != '[')) return;
        game.Take(line, at, before);
      });
  game.Finish(static_cast<std::int64_t>(text.size()), last);
  Reading reading{game.Section(GameReading::Base),
                  game.Section(GameReading::Structures),
                  game.Player(),
                  game.CountValue(),
                  {}};
  for (std::size_t i = 0; i < game.EntriesRead(); ++i)
    reading.Entries.push_back(game.Entry(i).Value);
  return reading;
}

TEST(GameReading, LineByLineItIsWhatTheLookupsOfTheWholeTextGive) {
  const std::string lines[] = {
      "[Basic]", "[BASE]", "[base] x", " [Base]", "[Next]", "[", "[Structures]",
      "Player=BadGuy", "Player", "Player =Multi1", " Player=GoodGuy", "player=BadGuy",
      "Count=2", "Count=+3abc", "Count", "count=1", "Count=00000000000001", "000=FACT,256",
      "001=GUN,,512", "001 PROC", "002=,1", "002=A", "0002=B,2", "0001=G,7", "01=H,8",
      "000 =C, 3", "003=D,99999999999", "x=E,4", "=", "; 000=F,5", "", "001=  ", "000=J,9 \t",
      "004=" + std::string(130, 'v') + ",6"};
  const std::string ends[] = {"\r\n", "\r\n", "\r\n", "\r", "\n"};
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    std::string text;
    const int count = 3 + static_cast<int>(random() % 14);
    for (int i = 0; i < count; ++i) {
      text += lines[random() % std::size(lines)];
      if (i + 1 < count || random() % 2) text += ends[random() % std::size(ends)];
    }
    const Reading want = LookedUp(text);
    for (bool leaveOut : {false, true}) {
      SCOPED_TRACE(leaveOut ? "lines left out" : "every line");
      const Reading got = Streamed(text, leaveOut);
      for (const auto& [section, wanted] :
           {std::pair{got.Base, want.Base}, {got.Structures, want.Structures}}) {
        ASSERT_EQ(section.has_value(), wanted.has_value());
        if (!section) continue;
        EXPECT_EQ(section->Header, wanted->Header);
        EXPECT_EQ(section->Begin, wanted->Begin);
        EXPECT_EQ(section->End, wanted->End);
      }
      EXPECT_EQ(got.Player, want.Player);
      EXPECT_EQ(got.Count, want.Count);
      ASSERT_EQ(got.Entries.size(), want.Entries.size());
      for (std::size_t i = 0; i < got.Entries.size(); ++i)
        EXPECT_EQ(got.Entries[i], want.Entries[i]);
    }
  }
}

TEST(GameReading, TheUsableEntriesAreThoseUpToWhereTheGameStops) {
  struct Case {
    const char* Name;
    std::string Base;
    std::vector<std::string> Entries;  // code|coordinate|cell, or "undefined" for the cell
  } cases[] = {
      {"up to a missing key", "Count=3\r\n000=A,256\r\n002=B,512\r\n", {"A|256|1"}},
      {"empty fields skipped", "Count=2\r\n000=,A,256\r\n001=B,,512\r\n", {"A|256|1", "B|512|2"}},
      {"a code and a comma only stops it", "Count=2\r\n000=A,\r\n001=B,512\r\n", {}},
      {"a blank before the number: 0", "Count=1\r\n000=A, 256\r\n", {"A| 256|0"}},
      {"past 32 bits", "Count=1\r\n000=A,4294967552\r\n", {"A|4294967552|undefined"}},
      {"a value over a lone LF, on its line", "Count=1\r\n000=A\nB,256\r\n", {"A|256|1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GameReading game;
    scenario::ReadGameText("[Base]\r\n" + c.Base, game);
    std::vector<std::string> entries;
    for (const scenario::OldBaseEntry& e : game.UsableEntries())
      entries.push_back(std::string(e.Code) + "|" + std::string(e.Coordinate) + "|" +
                        (e.CellKnown ? std::to_string(e.Cell) : "undefined"));
    EXPECT_EQ(entries, c.Entries);
  }
}

}  // namespace
