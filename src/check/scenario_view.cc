#include "check/scenario_view.h"

#include <algorithm>
#include <string_view>

#include "check/game_rules.h"
#include "scenario/text_helpers.h"

namespace check {
namespace {

constexpr char BasicHeader[] = "[BASIC]";

// Which of the sections the check keeps the current line belongs to.
enum class Gathering { None, Basic, Structures, Base };

}  // namespace

ScenarioView ReadScenarioView(platform::LineReader& file) {
  ScenarioView view;
  view.FileSize = file.Identity().Size;
  view.TextLength = std::min(view.FileSize, GameTextLimit);
  Gathering gathering = Gathering::None;
  std::string line;
  while (!file.Eof()) {
    const platform::FileOffset at = file.LineOffset();
    file.ReadLine(line);
    const std::int64_t number = ++view.Lines;

    if (scenario::NamesPlayer(line)) {
      view.FortixPlayer = scenario::ExtractField(line, 2);
      view.FortixPlayerLine = number;
    }
    const bool baseHeader = scenario::IsSectionHeader(line, scenario::BaseHeader);
    if (baseHeader) view.BaseHeaders.push_back(number);
    if (view.FirstStructuresHeader == 0 &&
        scenario::IsSectionHeader(line, scenario::StructuresHeader))
      view.FirstStructuresHeader = number;

    if (at >= view.TextLength) {
      if (view.FirstLineUnseen == 0) view.FirstLineUnseen = number;
      continue;
    }
    // The game's text ends at its first NUL.
    if (const std::size_t nul = line.find('\0');
        nul != std::string::npos && at + static_cast<std::int64_t>(nul) < view.TextLength) {
      view.TextLength = at + static_cast<std::int64_t>(nul);
      view.NulLine = number;
    }
    std::string_view seen(line);
    if (at + static_cast<std::int64_t>(line.size()) > view.TextLength) {
      seen = seen.substr(0, static_cast<std::size_t>(view.TextLength - at));
      if (view.FirstLineUnseen == 0) view.FirstLineUnseen = number;
    }

    if (!seen.empty() && seen.front() == '[') {
      gathering = Gathering::None;
      std::optional<GameSection>* section = nullptr;
      Gathering kind = Gathering::None;
      if (scenario::IsSectionHeader(seen, BasicHeader)) {
        section = &view.Basic, kind = Gathering::Basic;
      } else if (scenario::IsSectionHeader(seen, scenario::StructuresHeader)) {
        section = &view.Structures, kind = Gathering::Structures;
      } else if (scenario::IsSectionHeader(seen, scenario::BaseHeader)) {
        section = &view.Base, kind = Gathering::Base;
      }
      // Only the first section of a name is read.
      if (section && !*section) {
        *section = GameSection{number, {}};
        gathering = kind;
      }
      continue;
    }
    std::optional<GameSection>* into = gathering == Gathering::Basic        ? &view.Basic
                                       : gathering == Gathering::Structures ? &view.Structures
                                       : gathering == Gathering::Base       ? &view.Base
                                                                            : nullptr;
    if (into) (*into)->Lines.push_back({number, std::string(seen)});
  }
  return view;
}

}  // namespace check
