#include "scenario/reading_pass.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/text_file.h"
#include "platform/files/text_scan.h"
#include "scenario/game_codes.h"
#include "scenario/game_keys.h"
#include "scenario/old_base.h"
#include "scenario/structure_table.h"
#include "scenario/text_helpers.h"

namespace scenario {

namespace {

constexpr std::size_t OwnerLength = 7;
constexpr std::size_t CodeLength = 4;
// Shorter base lines are skipped whatever they hold; this also passes over a short "Count=" line.
constexpr std::size_t ShortestBaseLine = 11;
constexpr std::string_view BasicHeader = "[BASIC]";
// Cells are 16-bit: one count per value.
constexpr std::size_t CellKeys = 65536;

std::size_t CellKey(std::int16_t cell) { return static_cast<std::uint16_t>(cell); }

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

// The game's Player key in [Basic]: the first line that holds it, and its value after the next
// "=" (on a later line when its own has none).
class GamePlayer {
 public:
  void Take(std::string_view line) {
    if (waiting_) {
      if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
        value_ = GameValue(line.substr(equals + 1));
        waiting_ = false;
      }
    }
    if (seen_) return;
    if (const std::optional<std::string_view> rest = AfterGameKey(line, "Player")) {
      seen_ = true;
      const std::size_t equals = rest->find('=');
      if (equals == std::string_view::npos)
        waiting_ = true;
      else
        value_ = GameValue(rest->substr(equals + 1));
    }
  }
  // Missing or empty, it is GoodGuy.
  std::string Side() const { return value_.empty() ? "GoodGuy" : value_; }

 private:
  std::string value_;
  bool seen_ = false;
  bool waiting_ = false;
};

// What the pass keeps as it reads.
struct Gathered {
  std::string Player;  // as written
  bool BasicFound = false, StructuresFound = false, BaseFound = false;
  // Every structure line's entry; an entry keeps its owner whole unless it is longer.
  StructureTable Structures;
  LongOwners Long;
  // The base lines that name each cell, by CellKey.
  std::vector<std::uint32_t> BaseLinesOn;
  OldBaseReader OldBase;
  GamePlayer Game;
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
  gathered.OldBase.Take(line);
  if (IsComment(line) || line.size() < ShortestBaseLine) return;
  const std::int16_t cell = CoordinateToCell(DigitsToNumber(FieldView(line, 3)));
  ++gathered.BaseLinesOn[CellKey(cell)];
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

// A code of at most four characters as one number, its letters upper-cased, so that codes
// compare at the cost of an integer. A longer one (no stored code is) gives none.
std::optional<std::uint64_t> CodeKey(std::string_view code) {
  if (code.size() > CodeLength) return std::nullopt;
  std::uint64_t key = code.size();
  for (const char c : code) key = key << 8 | static_cast<unsigned char>(UpperChar(c));
  return key;
}

// An old entry's code that no structure's can equal: none is the key of a code.
constexpr std::uint64_t NoCode = ~std::uint64_t{0};

// A structure on a cell that an old entry names, as the entries on that cell take them.
struct Named {
  std::uint64_t Code = 0;
  std::uint32_t Row = 0;
  bool Taken = false;
};

// The structures on one cell, in list order, as the old entries on it take them: each takes the
// first not yet taken with its code, or else the first not yet taken. A chain through the
// structures of each code and a cursor over all of them keep every take short, however many
// entries name the cell and however many structures stand on it. The room is reused from cell to
// cell.
class CellTakes {
 public:
  void Start(std::span<Named> onCell) {
    items_ = onCell;
    firstFree_ = 0;
    std::size_t room = 8;
    while (room < 2 * onCell.size()) room *= 2;
    slots_.assign(room, Slot{});
    next_.assign(onCell.size(), None);
    for (std::uint32_t i = 0; i < onCell.size(); ++i) {
      Slot& slot = SlotOf(onCell[i].Code);
      if (!slot.Used) {
        slot = {onCell[i].Code, i, i, true};
      } else {
        next_[slot.Tail] = i;
        slot.Tail = i;
      }
    }
  }

  // The row the entry with `code` stands for; none when every structure on the cell is taken.
  std::optional<std::size_t> Take(std::uint64_t code) {
    if (code != NoCode) {
      Slot& slot = SlotOf(code);
      if (slot.Used) {
        // Those taken since without their code are passed over once.
        while (slot.Head != None && items_[slot.Head].Taken) slot.Head = next_[slot.Head];
        if (slot.Head != None) return TakeAt(slot.Head);
      }
    }
    while (firstFree_ < items_.size() && items_[firstFree_].Taken) ++firstFree_;
    if (firstFree_ == items_.size()) return std::nullopt;
    return TakeAt(firstFree_);
  }

 private:
  static constexpr std::uint32_t None = ~std::uint32_t{0};
  struct Slot {
    std::uint64_t Code = 0;
    std::uint32_t Head = None, Tail = None;  // the first not yet passed over, and the last
    bool Used = false;
  };
  Slot& SlotOf(std::uint64_t code) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>((code * 0x9E3779B97F4A7C15u) >> 32) & mask;
    while (slots_[at].Used && slots_[at].Code != code) at = (at + 1) & mask;
    return slots_[at];
  }
  std::size_t TakeAt(std::size_t i) {
    items_[i].Taken = true;
    return items_[i].Row;
  }

  std::span<Named> items_;
  std::vector<std::uint32_t> next_;  // the next structure of the same code, or None
  std::vector<Slot> slots_;
  std::size_t firstFree_ = 0;  // every structure before it is taken
};

// The 16-bit key of a cell the game reads from a coordinate, or none for a cell beyond the
// range no structure's cell can have.
std::optional<std::size_t> GameCellKey(std::int64_t cell) {
  if (cell < std::numeric_limits<std::int16_t>::min() || cell > std::numeric_limits<std::int16_t>::max())
    return std::nullopt;
  return CellKey(static_cast<std::int16_t>(cell));
}

// Each entry takes the structure it stands for on its cell, cell after cell (entries in the
// order the game read them, structures in list order), so that each cell's structures are at
// hand while its entries take them: a large section names many cells, each many times. Gives
// the rows of the old section in the order the game read their entries; an entry on a cell
// without a structure is kept as a row of its own.
void TakeRows(Scenario& scenario, const std::vector<OldBaseEntry>& entries,
              const std::vector<std::uint32_t>& keys, const std::vector<std::uint64_t>& codes,
              const std::vector<std::uint32_t>& entriesFrom,
              const std::vector<std::uint32_t>& rowsFrom, std::vector<std::int64_t>& oldRows) {
  const StructureTable& table = scenario.Table;
  // Each entry's code goes with it, so that a cell's entries are read one after another.
  struct Entry {
    std::uint64_t Code;
    std::uint32_t K;  // its place among the entries the game reads
  };
  std::vector<Entry> entriesByCell(entries.size());
  std::vector<Named> rowsByCell(rowsFrom[CellKeys + 1]);
  {
    std::vector<std::uint32_t> nextEntry(entriesFrom.begin(), entriesFrom.end() - 1);
    for (std::size_t k = 0; k < entries.size(); ++k)
      entriesByCell[nextEntry[keys[k]]++] = {codes[k], static_cast<std::uint32_t>(k)};
    std::vector<std::uint32_t> nextRow(rowsFrom.begin(), rowsFrom.end() - 1);
    for (std::size_t row = 0; row < table.size() && !rowsByCell.empty(); ++row) {
      const std::size_t key = CellKey(table[row].Cell);
      if (rowsFrom[key + 1] > rowsFrom[key])
        rowsByCell[nextRow[key]++] = {CodeKey(table[row].Code).value_or(0),
                                      static_cast<std::uint32_t>(row)};
    }
  }
  constexpr std::int64_t Kept = -1, Nothing = -2;
  std::vector<std::int64_t> takes(entries.size(), Kept);
  CellTakes cell;
  for (std::size_t key = 0; key < CellKeys; ++key) {
    const std::span<Named> onCell(rowsByCell.data() + rowsFrom[key],
                                  rowsFrom[key + 1] - rowsFrom[key]);
    if (onCell.empty()) continue;
    cell.Start(onCell);
    for (std::uint32_t i = entriesFrom[key]; i < entriesFrom[key + 1]; ++i) {
      const std::optional<std::size_t> row = cell.Take(entriesByCell[i].Code);
      takes[entriesByCell[i].K] = row ? static_cast<std::int64_t>(*row) : Nothing;
    }
  }

  oldRows.reserve(entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (takes[k] == Kept) {
      oldRows.push_back(static_cast<std::int64_t>(table.size() + scenario.Kept.size()));
      scenario.Kept.push_back(
          {std::string(entries[k].Code), std::string(entries[k].Coordinate), entries[k].Cell});
    } else if (takes[k] != Nothing) {
      oldRows.push_back(takes[k]);
    }
  }
}

// Marks, keeps and numbers the rows: the structures on cells that the old section's lines name,
// every structure on a cell that an entry the game reads names, and those entries whose cell
// holds none, in that entry's place.
void SettleRows(Scenario& scenario, Gathered& gathered, std::int64_t& matches) {
  const StructureTable& table = scenario.Table;
  if (table.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  const std::vector<OldBaseEntry> entries = gathered.OldBase.Entries();

  // The entries, and the structures on each cell they name, counted by cell.
  constexpr std::size_t Beyond = CellKeys;  // the key of an entry no structure can stand on
  std::vector<std::uint32_t> keys(entries.size());
  std::vector<std::uint64_t> codes(entries.size());
  // Without entries (no old section, or one the game reads nothing from) none of it is needed.
  const std::size_t keyRoom = entries.empty() ? 0 : CellKeys + 2;
  std::vector<std::uint32_t> entriesFrom(keyRoom, 0), rowsFrom(keyRoom, 0);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    keys[k] = static_cast<std::uint32_t>(GameCellKey(entries[k].Cell).value_or(Beyond));
    codes[k] = CodeKey(entries[k].Code).value_or(NoCode);
    ++entriesFrom[keys[k] + 1];
  }
  // Marked: on a cell a base line names, or on one an entry names.
  std::vector<std::uint8_t> marked(table.size(), 0);
  for (std::size_t row = 0; row < table.size(); ++row) {
    const std::size_t key = CellKey(table[row].Cell);
    const std::uint32_t lines = gathered.BaseFound ? gathered.BaseLinesOn[key] : 0;
    matches += lines;
    const bool named = !entries.empty() && entriesFrom[key + 1] > 0;
    if (named) ++rowsFrom[key + 1];
    marked[row] = lines > 0 || named;
  }
  std::vector<std::int64_t> oldRows;
  if (!entries.empty()) {
    for (std::size_t key = 1; key <= CellKeys + 1; ++key) {
      entriesFrom[key] += entriesFrom[key - 1];
      rowsFrom[key] += rowsFrom[key - 1];
    }
    TakeRows(scenario, entries, keys, codes, entriesFrom, rowsFrom, oldRows);
  }
  marked.resize(table.size() + scenario.Kept.size(), 1);
  scenario.Order.Start(marked, oldRows);
}

}  // namespace

ScenarioRead ReadScenario(Scenario& scenario) {
  platform::LineReader& in = scenario.Backup;
  Gathered gathered;
  in.Open();
  enum class Section { Other, Basic, Structures, Base } section = Section::Other;
  std::string spill;
  while (!in.Eof()) {
    // Outside the three sections, lines that neither name the player nor begin with "[" matter
    // to nothing.
    if (section == Section::Other) {
      in.SkipLinesWithoutEither(PlayerMark, '[');
      if (in.Eof()) break;
    }
    const platform::FileOffset at = in.LineOffset();
    const std::string_view line = in.ReadLineView(spill);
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
        gathered.BaseLinesOn.assign(CellKeys, 0);
      } else if (!gathered.BasicFound && IsSectionHeader(line, BasicHeader)) {
        section = Section::Basic;
        gathered.BasicFound = true;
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
      case Section::Basic:
        gathered.Game.Take(line);
        break;
      case Section::Other:
        break;
    }
  }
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
  scenario.BaseSide = std::string(BaseSideFor(gathered.Game.Side()));
  scenario.Table = NotThePlayers(gathered, scenario.Player);
  SettleRows(scenario, gathered, read.Matches);
  return read;
}

}  // namespace scenario
