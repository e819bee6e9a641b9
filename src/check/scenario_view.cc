#include "check/scenario_view.h"

#include <algorithm>
#include <string_view>

#include "scenario/game_codes.h"
#include "scenario/text_helpers.h"

namespace check {
namespace {

constexpr std::string_view BasicHeader = "[BASIC]";
constexpr std::string_view TriggersHeader = "[TRIGGERS]";
constexpr std::string_view OverlayHeader = "[OVERLAY]";

std::vector<std::string> FieldsOf(const GameValue& value) {
  std::vector<std::string> fields;
  for (std::string_view field : GameFields(value.Value)) fields.emplace_back(field);
  return fields;
}

void TakePlayer(ScenarioView& view, std::string_view text) {
  PlayerReading& player = view.Player;
  player.Basic = FindGameSection(text, BasicHeader);
  if (player.Basic) player.Value = LookUpGameKey(text, *player.Basic, "Player");
  player.Player = player.Value.Found() && !player.Value.Value.empty() ? player.Value.Value
                                                                      : std::string("GoodGuy");
  player.IsSide = scenario::IsGameSide(player.Player);
}

void TakeStructures(ScenarioView& view, std::string_view text) {
  view.Structures = FindGameSection(text, scenario::StructuresHeader);
  if (!view.Structures) return;
  view.StructureKeys = ListGameKeys(text, *view.Structures);
  GameSectionKeys keys(text, *view.Structures);
  for (std::size_t i = 0; i < view.StructureKeys.Keys.size(); ++i) {
    StructureReading line;
    line.Key = view.StructureKeys.Keys[i];
    line.Admitted = i < view.StructureKeys.Admitted && !view.StructureKeys.Overrun;
    if (line.Admitted) {
      line.Value = keys.LookUp(line.Key.Key);
      line.Fields = FieldsOf(line.Value);
    }
    view.StructureLines.push_back(std::move(line));
  }
}

void TakeBase(ScenarioView& view, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (scenario::IsSectionHeader(text.substr(at), scenario::BaseHeader))
      view.BaseHeaders.push_back(static_cast<std::int64_t>(at));
    const std::size_t lf = text.find('\n', at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  view.Base = FindGameSection(text, scenario::BaseHeader);
  if (!view.Base) return;
  GameSectionKeys keys(text, *view.Base);
  view.CountValue = keys.LookUp("Count");
  if (view.CountValue.Found())
    view.Count = ReadGameNumber(std::string_view(view.CountValue.Value).substr(0, GameCountLimit));
  // What the game does with a count past 32 bits is undefined; the check reads no entry then.
  const std::int64_t count = view.Count.TooLarge ? 0 : view.Count.Value;
  for (std::int64_t i = 0; i < count; ++i) {
    BaseReading entry;
    entry.Number = i;
    entry.Value = keys.LookUp(scenario::BaseKey(i));
    if (entry.Value.Found()) entry.Fields = FieldsOf(entry.Value);
    if (entry.Fields.size() >= 2) {
      entry.Coordinate = ReadGameNumber(entry.Fields[1]);
      entry.Cell = CellOfCoordinate(static_cast<std::uint32_t>(entry.Coordinate.Value));
    }
    const bool crashes = entry.Crashes();
    view.BaseEntries.push_back(std::move(entry));
    if (crashes) break;
  }
}

void TakeTriggers(ScenarioView& view, std::string_view text) {
  view.Triggers = FindGameSection(text, TriggersHeader);
  if (!view.Triggers) return;
  GameSectionKeys keys(text, *view.Triggers);
  for (const ListedKey& key : ListGameKeys(text, *view.Triggers).Keys) {
    // Name=Event,Action,Data,House,Team,Persistence
    const std::vector<std::string> fields = FieldsOf(keys.LookUp(key.Key));
    if (fields.size() >= 4 && scenario::EqualsUpper(fields[1], "PRODUCTION"))
      view.ProductionHouses.push_back(fields[3]);
  }
}

void ReadGame(ScenarioView& view, std::string_view start, std::int64_t fileSize) {
  view.FileSize = fileSize;
  view.Game = GameText(start, fileSize);
  const std::string_view text = view.Game.Text;
  view.TextHasCR = text.find('\r') != std::string_view::npos;
  view.TextHasLF = text.find('\n') != std::string_view::npos;
  TakePlayer(view, text);
  TakeStructures(view, text);
  TakeBase(view, text);
  TakeTriggers(view, text);
}

// Which of Fortix's sections the current line belongs to, for the little the check keeps.
enum class Gathering { None, Structures, Overlay };

}  // namespace

std::int64_t ScenarioView::LineOf(std::int64_t offset) const {
  const auto after = std::upper_bound(LineStarts.begin(), LineStarts.end(), offset);
  return std::max<std::int64_t>(after - LineStarts.begin(), 1);
}

ScenarioView ReadScenarioView(platform::LineReader& file) {
  ScenarioView view;
  const std::int64_t size = file.Identity().Size;
  std::string start(static_cast<std::size_t>(std::min(size, GameTextLimit)), '\0');
  start.resize(file.ReadStart(start.data(), start.size()));
  ReadGame(view, start, size);
  start = std::string();
  const std::int64_t textLength = view.Game.Length();

  bool structuresDone = false, overlayDone = false, keysDone = false;
  Gathering gathering = Gathering::None;
  std::string line;
  while (!file.Eof()) {
    const platform::FileOffset at = file.LineOffset();
    file.ReadLine(line);
    const std::int64_t number = ++view.Lines;
    if (at <= textLength) view.LineStarts.push_back(at);
    // A line whose end the game does not see is not read whole either: its value has no CR.
    if (view.FirstLineUnseen == 0 && file.LineOffset() > textLength &&
        (view.Game.CutAtNul || size > GameTextLimit))
      view.FirstLineUnseen = number;

    if (scenario::NamesPlayer(line)) {
      view.FortixPlayer = scenario::ExtractField(line, 2);
      view.FortixPlayerLine = number;
    }
    if (!line.empty() && line.front() == '[') {
      gathering = Gathering::None;
      if (scenario::IsSectionHeader(line, scenario::BaseHeader))
        view.FortixBaseHeaders.push_back(number);
      if (scenario::IsSectionHeader(line, scenario::StructuresHeader) && !structuresDone) {
        view.FortixStructuresHeader = number;
        structuresDone = true;
        gathering = Gathering::Structures;
      } else if (scenario::IsSectionHeader(line, OverlayHeader) && !overlayDone) {
        overlayDone = true;
        gathering = Gathering::Overlay;
      }
      continue;
    }
    if (gathering == Gathering::Structures && !keysDone) {
      if (const std::optional<std::string_view> key = ListedKeyOf(line)) {
        keysDone = key->empty();
        if (!keysDone) view.AllStructureKeys.push_back(key->size());
      }
    } else if (gathering == Gathering::Overlay) {
      view.OverlayLineBytes.push_back(file.LineOffset() - at);
    }
  }
  return view;
}

ScenarioView SizeViewOfText(std::string_view start, std::int64_t fileSize) {
  ScenarioView view;
  view.FileSize = fileSize;
  view.Game = GameText(start, fileSize);
  const std::string_view text = view.Game.Text;
  view.Structures = FindGameSection(text, scenario::StructuresHeader);
  if (view.Structures) view.StructureKeys = ListGameKeys(text, *view.Structures);
  for (const ListedKey& key : view.StructureKeys.Keys)
    view.AllStructureKeys.push_back(key.Key.size());
  // Past the text only what its [Structures] section holds is known, when it ends in it.
  view.AllStructureKeysKnown = (fileSize <= GameTextLimit && !view.Game.CutAtNul) ||
                               (view.Structures && view.Structures->End < view.Game.Length());
  return view;
}

}  // namespace check
