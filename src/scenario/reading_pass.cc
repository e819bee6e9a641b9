#include "scenario/reading_pass.h"

#include <exception>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/text_file.h"
#include "platform/files/text_scan.h"
#include "scenario/base_rows.h"
#include "scenario/game_codes.h"
#include "scenario/game_reading.h"
#include "scenario/structure_table.h"
#include "scenario/text_helpers.h"

namespace scenario {

namespace {

constexpr std::size_t OwnerLength = 7;
constexpr std::size_t CodeLength = 4;
// Shorter base lines are skipped whatever they hold; this also passes over a short "Count=" line.
constexpr std::size_t ShortestBaseLine = 11;
bool IsComment(std::string_view line) { return !line.empty() && line.front() == ';'; }

// The owners longer than an entry keeps, each upper-cased by a number: whose structures are the
// player's is known only at the end of the file, and such an owner is compared whole.
class LongOwners {
 public:
  void Add(std::size_t row, std::string_view owner) {
    upper_.assign(owner);
    for (char& c : upper_) c = UpperChar(c);
    const auto [at, added] = ids_.try_emplace(upper_, static_cast<std::uint32_t>(ids_.size()));
    rows_.push_back({row, at->second});
  }
  struct Row {
    std::size_t Position;  // in the gathered structures
    std::uint32_t Id;
  };
  const std::vector<Row>& Rows() const { return rows_; }  // in rising position
  // The number of a long owner (upper case), or nothing when no structure has it.
  std::optional<std::uint32_t> Find(const std::string& upper) const {
    const auto at = ids_.find(upper);
    return at == ids_.end() ? std::nullopt : std::optional<std::uint32_t>(at->second);
  }

 private:
  std::unordered_map<std::string, std::uint32_t> ids_;
  std::vector<Row> rows_;  // in table order
  std::string upper_;
};

// What the pass keeps as it reads.
struct Gathered {
  std::string Player;  // as written
  bool StructuresFound = false, BaseFound = false;
  // Every structure line's entry; an entry keeps its owner whole unless it is longer.
  StructureTable Structures;
  LongOwners Long;
  // The cell of every base line that counts, by CellKey.
  std::vector<std::uint16_t> BaseLineCells;
  // What the game itself makes of the file: its player, and the entries it reads from [Base].
  GameReading Game;
};

// A structure line as the structure list takes it; whose it is, is decided at the end.
void TakeStructure(std::string_view line, Gathered& gathered) {
  if (line.empty() || IsComment(line)) return;
  std::string_view fields[5];  // key, owner, code, field 4, cell
  platform::scan::Fields(line, 1, fields, 5);
  StructureEntry& entry = gathered.Structures.emplace_back();
  entry.Owner.AssignUpper(fields[1].substr(0, OwnerLength));
  entry.Code = fields[2].substr(0, CodeLength);
  entry.Cell = TextToInteger(fields[4]);
  // The whole field is compared with the player's side, before it is cut to the stored length.
  if (fields[1].size() > OwnerLength) gathered.Long.Add(gathered.Structures.size() - 1, fields[1]);
}

void TakeBaseLine(std::string_view line, Gathered& gathered) {
  if (IsComment(line) || line.size() < ShortestBaseLine) return;
  const std::int16_t cell = CoordinateToCell(DigitsToNumber(FieldView(line, 3)));
  gathered.BaseLineCells.push_back(static_cast<std::uint16_t>(CellKey(cell)));
}

// Room for as many entries as the rest of the file could hold: address space only, but growing
// would copy the table and touch twice its memory.
template <typename T>
void Reserve(std::vector<T>& items, std::size_t atMost) {
  try {
    items.reserve(atMost);
  } catch (const std::exception&) {
    // Then it grows as it goes.
  }
}

// The structures the player does not own, in their order, in the room they were gathered in.
StructureTable NotThePlayers(Gathered& gathered, const std::string& player) {
  StructureTable table = std::move(gathered.Structures);
  const std::vector<LongOwners::Row>& longRows = gathered.Long.Rows();
  const std::optional<std::uint32_t> longPlayer =
      player.size() > OwnerLength ? gathered.Long.Find(player) : std::nullopt;
  auto nextLong = longRows.begin();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    bool players;
    if (nextLong != longRows.end() && nextLong->Position == i) {
      players = longPlayer && nextLong->Id == *longPlayer;
      ++nextLong;
    } else {
      players = table[i].Owner == player;
    }
    if (!players) table[kept++] = table[i];
  }
  table.resize(kept);
  return table;
}

}  // namespace

ScenarioRead ReadScenario(Scenario& scenario) {
  platform::LineReader& in = scenario.Backup;
  Gathered gathered;
  in.Open();
  enum class Section { Other, Structures, Base } section = Section::Other;
  std::string spill;
  while (!in.Eof()) {
    // Outside the two sections, lines that neither name the player nor begin with "[" matter
    // to nothing, unless the game's reading is in a section of its own or in a value.
    if (section == Section::Other && !gathered.Game.NeedsEveryLine()) {
      in.SkipLinesWithoutEither(PlayerMark, '[');
      if (in.Eof()) break;
    }
    const platform::FileOffset at = in.LineOffset();
    const platform::LineEnd before = in.EndBefore();
    const bool gameNeedsIt = gathered.Game.NeedsEveryLine();
    const std::string_view line = in.ReadLineView(spill);
    if (gameNeedsIt || (!line.empty() && line.front() == '[')) gathered.Game.Take(line, at, before);
    // Case-sensitive and anywhere in the line: a comment or a longer key counts too.
    if (NamesPlayer(line)) gathered.Player.assign(FieldView(line, 2));
    // A line that begins with "[" ends a section, and may begin the next; only the first
    // section of each name counts.
    if (!line.empty() && line.front() == '[') {
      section = Section::Other;
      if (!gathered.StructuresFound && IsSectionHeader(line, StructuresHeader)) {
        section = Section::Structures;
        gathered.StructuresFound = true;
        constexpr platform::FileOffset ShortestLikelyLine = 8;
        const auto atMost =
            static_cast<std::size_t>((in.Identity().Size - at) / ShortestLikelyLine);
        Reserve(gathered.Structures, atMost);
      } else if (!gathered.BaseFound && IsSectionHeader(line, BaseHeader)) {
        section = Section::Base;
        gathered.BaseFound = true;
      }
      continue;
    }
    switch (section) {
      case Section::Structures:
        TakeStructure(line, gathered);
        break;
      case Section::Base:
        TakeBaseLine(line, gathered);
        break;
      case Section::Other:
        break;
    }
  }
  gathered.Game.Finish(in.LineOffset(), in.EndBefore());
  in.Close();

  ScenarioRead read;
  read.Player = gathered.Player;
  scenario.Player = UpperText(gathered.Player);
  scenario.Table.clear();
  scenario.Kept.clear();
  scenario.Order.Start({});
  read.StructuresFound = gathered.StructuresFound;
  if (!read.StructuresFound) {
    in.File().RequireUnchanged("while it was read");
    return read;
  }
  scenario.BaseSide = std::string(BaseSideFor(GamePlayerSide(gathered.Game.Player())));
  scenario.Table = NotThePlayers(gathered, scenario.Player);
  read.Matches = SettleRows(scenario, gathered.Game.UsableEntries(), gathered.BaseLineCells);
  return read;
}

}  // namespace scenario
