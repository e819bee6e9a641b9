// A scenario as the game sees it, gathered in one read of the file: how much of the text the
// game reads, and the lines of the sections the check looks at. Also the one thing of Fortix's
// own reading the check compares with it: the player of Fortix's list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/text_file.h"

namespace check {

struct ScenarioLine {
  std::int64_t Number = 0;  // from 1
  std::string Text;         // as far as the game reads it
};

struct GameSection {
  std::int64_t HeaderLine = 0;
  std::vector<ScenarioLine> Lines;  // up to the next line that begins with "["
};

struct ScenarioView {
  std::int64_t FileSize = 0;
  std::int64_t Lines = 0;
  // The text the game reads: at most GameTextLimit bytes, ended early by a NUL.
  std::int64_t TextLength = 0;
  std::int64_t NulLine = 0;          // the line of the NUL that ends it, or 0
  std::int64_t FirstLineUnseen = 0;  // the first line the game does not read whole, or 0

  // The first section of each name within the game's text, found as every section is: a line
  // that begins with "[NAME]" in any case.
  std::optional<GameSection> Basic, Structures, Base;
  std::vector<std::int64_t> BaseHeaders;   // every [Base] header of the file, also past the text
  std::int64_t FirstStructuresHeader = 0;  // of the file, also past the text; 0 for none

  // Fortix's player: the last line anywhere that contains "Player=", its field 2 as written.
  std::optional<std::string> FortixPlayer;
  std::int64_t FortixPlayerLine = 0;
};

// Reads `file`, open for reading at its first line, to its end; a failed read ends the run as
// every failed file operation does.
ScenarioView ReadScenarioView(platform::LineReader& file);

}  // namespace check
