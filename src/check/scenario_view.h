// A scenario as the game reads it, gathered in one read of the file: the text it holds, and
// what its readers make of [Basic], [Structures], [Base] and [Triggers], by the game's rules of
// the scenario layer (its player and its [Base] entries by the same reading that the rewrite
// keeps the old [Base] by). Beside it the little of Fortix's own reading that the check compares
// with it, and what a report needs to name lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/text_file.h"
#include "scenario/game_reading.h"
#include "scenario/game_rules.h"

namespace check {

// The game's rules are what the check is about.
using scenario::CellOfCoordinate;
using scenario::CoordinateOfCell;
using scenario::GameBufferSize;
using scenario::GameCell;
using scenario::GameCountLimit;
using scenario::GameKeyList;
using scenario::GameKeyListOverrun;
using scenario::GameNumber;
using scenario::GameSection;
using scenario::GameSectionKeys;
using scenario::GameText;
using scenario::GameTextLimit;
using scenario::GameValue;
using scenario::GameValueLimit;
using scenario::KeysThatFit;
using scenario::ListedKey;
using scenario::ListedKeyOf;
using scenario::LongestTextForKeys;
using scenario::ReadGameNumber;
using scenario::SectionLineStarts;
using scenario::TrimBlanks;

// The player: Player of [Basic]; missing, empty or not found, the game takes GoodGuy.
struct PlayerReading {
  std::optional<GameSection> Basic;
  GameValue Value;
  std::string Player;  // the side the game plays for the human
  bool IsSide = true;  // one of the ten; any other crashes the mission
};

// One [Structures] key the game listed, and the structure it makes from it.
struct StructureReading {
  ListedKey Key;
  bool Admitted = false;  // its key fit the buffer
  GameValue Value;        // of the line the game found for the key: KeyAt may be another line's
  std::vector<std::string> Fields;
};

// One [Base] key the game reads, in its order from 000.
using BaseReading = scenario::GameBaseEntry;

struct ScenarioView {
  std::int64_t FileSize = 0;
  GameText Game;
  std::optional<GameSection> Structures, Base, Triggers;
  std::vector<std::int64_t> BaseHeaders;  // every [Base] header of the text, by the game's rule

  PlayerReading Player;
  GameKeyList StructureKeys;
  std::vector<StructureReading>
      StructureLines;  // the listed keys, up to the first that does not fit
  GameValue CountValue;
  GameNumber Count;                           // of the value the game keeps; 0 when it finds none
  std::vector<BaseReading> BaseEntries;       // 000 to Count - 1, up to the first crash
  std::vector<std::string> ProductionHouses;  // named by a [Triggers] line with Production

  // Lines as Fortix and an editor count them (a CR, a LF or a CR LF ends one): where each that
  // begins in the game's text begins, how many the file has, and the first the game does not
  // read whole (0 when it reads them all).
  std::vector<std::int64_t> LineStarts;
  std::int64_t Lines = 0;
  std::int64_t FirstLineUnseen = 0;
  // Of the file, also past the text: the line of the first [Structures] and of every [Base]
  // header, by Fortix's rule.
  std::int64_t FortixStructuresHeader = 0;
  std::vector<std::int64_t> FortixBaseHeaders;
  // The keys of Fortix's [Structures] section, by the game's rule of listing them, whether the
  // game reads them or not: what a scenario needs room for.
  std::vector<std::size_t> AllStructureKeys;
  bool AllStructureKeysKnown = true;           // false when some may lie past what was seen
  std::vector<std::int64_t> OverlayLineBytes;  // of Fortix's [Overlay] section, line ends included

  // Fortix's player: the last line anywhere that contains "Player=", its field 2 as written.
  std::optional<std::string> FortixPlayer;
  std::int64_t FortixPlayerLine = 0;

  // The line (from 1) that holds `offset` of the text.
  std::int64_t LineOf(std::int64_t offset) const;
  bool TextHasCR = false, TextHasLF = false;
};

// Reads `file`, open for reading at its first line, to its end; a failed read ends the run as
// every failed file operation does.
ScenarioView ReadScenarioView(platform::LineReader& file);

// Of a text alone, as a rewrite will be read (its size, its first bytes), only what the size
// rule looks at: the text and the [Structures] keys in it.
ScenarioView SizeViewOfText(std::string_view start, std::int64_t fileSize);

}  // namespace check
