/*
 * Fills a ScenarioView from two readings of the same scenario. The bytes at the start of the file
 * first go through the game's rules, and the Take functions sort the result into player,
 * structures, base entries and triggers. A loop over the lines to the end of the file then adds
 * line starts, Fortix's headers and player, key lengths and overlay line sizes. The loop comes
 * second because it measures each line against the length of the game's text. LineOf later turns
 * an offset in that text into a line number, and SizeViewOfText fills just the size-related fields
 * from a text in memory.
 */
#include "check/scenario_view.h"

#include <algorithm>
#include <string_view>

#include "scenario/game_codes.h"
#include "scenario/text_helpers.h"

namespace check {
namespace {

constexpr std::string_view OverlayHeader = "[OVERLAY]";

// Copies each field into its own string, so the result stays valid after the value it was split
// from is gone.
std::vector<std::string> FieldsOf(const GameValue& value) {
  std::vector<std::string> fields;
  for (std::string_view field : scenario::GameFields(value.Value)) fields.emplace_back(field);
  return fields;
}

void TakePlayer(ScenarioView& view, const scenario::GameReading& game) {
  PlayerReading& player = view.Player;
  player.Basic = game.Section(scenario::GameReading::Basic);
  player.Value = game.Player();
  player.Player = scenario::GamePlayerSide(player.Value);
  player.IsSide = scenario::IsGameSide(player.Player);
}

// Each listed key gets an entry, but one beyond the Admitted count keeps an empty Value and
// Fields; after an overrun that holds for all of them. With three keys and Admitted 2, the third
// entry has just its Key.
void TakeStructures(ScenarioView& view, std::string_view text) {
  if (!view.Structures) return;
  view.StructureKeys = scenario::ListGameKeys(text, *view.Structures);
  GameSectionKeys keys(text, *view.Structures);
  for (std::size_t i = 0; i < view.StructureKeys.Keys.size(); ++i) {
    StructureReading line;
    line.Key = view.StructureKeys.Keys[i];
    line.Admitted = i < view.StructureKeys.Admitted && !view.StructureKeys.Overrun;
    if (line.Admitted) {
      // Looked up by key name, not taken from the line where the key was listed, because the game
      // finds its value that way too.
      line.Value = keys.LookUp(line.Key.Key);
      line.Fields = FieldsOf(line.Value);
    }
    view.StructureLines.push_back(std::move(line));
  }
}

// The headers are stored before the early return, so they are kept even when no [Base] section was
// found; Count and BaseEntries then stay at their defaults.
void TakeBase(ScenarioView& view, const scenario::GameReading& game) {
  view.BaseHeaders = game.Headers(scenario::GameReading::Base);
  view.Base = game.Section(scenario::GameReading::Base);
  if (!view.Base) return;
  view.CountValue = game.CountValue();
  view.Count = game.Count();
  for (std::size_t i = 0; i < game.EntriesRead(); ++i) view.BaseEntries.push_back(game.Entry(i));
}

void TakeTriggers(ScenarioView& view, std::string_view text) {
  if (!view.Triggers) return;
  GameSectionKeys keys(text, *view.Triggers);
  for (const ListedKey& key : scenario::ListGameKeys(text, *view.Triggers).Keys) {
    // Name=Event,Action,Data,House,Team,Persistence
    const std::vector<std::string> fields = FieldsOf(keys.LookUp(key.Key));
    // The fields start after the "=": in "Time,PRODUCTION,0,GoodGuy" the action is fields[1] and
    // the house fields[3], hence the minimum of four. Houses are not made unique, so one can
    // appear several times.
    if (fields.size() >= 4 && scenario::EqualsUpper(fields[1], "PRODUCTION"))
      view.ProductionHouses.push_back(fields[3]);
  }
}

// Game is set first because `text` is a view of it. Structures and Triggers must be set before
// TakeStructures and TakeTriggers, which return at once without them.
void ReadGame(ScenarioView& view, std::string_view start, std::int64_t fileSize) {
  view.FileSize = fileSize;
  view.Game = GameText(start, fileSize);
  const std::string_view text = view.Game.Text;
  view.TextHasCR = text.find('\r') != std::string_view::npos;
  view.TextHasLF = text.find('\n') != std::string_view::npos;
  scenario::GameReading game(true);
  scenario::ReadGameText(text, game);
  view.Structures = game.Section(scenario::GameReading::Structures);
  view.Triggers = game.Section(scenario::GameReading::Triggers);
  TakePlayer(view, game);
  TakeStructures(view, text);
  TakeBase(view, game);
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
  // Shrunk to the count actually read, so that leftover '\0' filler is not taken for part of the
  // scenario.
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
    // Any line that begins with "[" ends the section being gathered, known header or not. Just the
    // first [Structures] and the first [Overlay] are gathered, while all [Base] headers are noted.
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
    // A line without a listed key is passed over, but an empty key ends the list for good.
    if (gathering == Gathering::Structures && !keysDone) {
      if (const std::optional<std::string_view> key = ListedKeyOf(line)) {
        keysDone = key->empty();
        if (!keysDone) view.AllStructureKeys.push_back(key->size());
      }
    } else if (gathering == Gathering::Overlay) {
      // The distance from this line's start to the next one's, which is why the line end is
      // counted.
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
  view.Structures = scenario::FindGameSection(text, scenario::StructuresHeader);
  if (view.Structures) view.StructureKeys = scenario::ListGameKeys(text, *view.Structures);
  // Keys that were listed but not admitted count as well, since the cut is worked out for all of
  // them.
  for (const ListedKey& key : view.StructureKeys.Keys)
    view.AllStructureKeys.push_back(key.Key.size());
  // Past the text only what its [Structures] section holds is known, when it ends in it.
  view.AllStructureKeysKnown = (fileSize <= GameTextLimit && !view.Game.CutAtNul) ||
                               (view.Structures && view.Structures->End < view.Game.Length());
  return view;
}

}  // namespace check
