#include "scenario/base_rows.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string_view>

#include "platform/files/page_memory.h"
#include "scenario/text_helpers.h"

namespace scenario {
namespace {

constexpr std::size_t CodeLength = 4;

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

// The cells that old lines or entries name, numbered in the order they are first named. A few
// go by a small table of their own, so that a map's few dozen entries cost little; past that the
// numbers go straight by the cell's key, one load each, however many rows look theirs up.
class NamedCells {
 public:
  static constexpr std::uint32_t None = ~std::uint32_t{0};

  // The number of the cell with `key`, given it now if it had none.
  std::uint32_t Add(std::size_t key) {
    if (!byKey_.empty()) {
      std::uint32_t& id = byKey_[key];
      if (id == None) id = count_++;
      return id;
    }
    if (count_ == MostInTable) {
      byKey_.assign(std::size_t{1} << 16, None);
      for (const Slot& slot : slots_)
        if (slot.Key != 0) byKey_[slot.Key - 1] = slot.Id;
      slots_ = {};
      return Add(key);
    }
    if (2 * (count_ + 1) > slots_.size()) Grow();
    Slot& slot = slots_[At(key)];
    if (slot.Key == 0) slot = {static_cast<std::uint32_t>(key) + 1, count_++};
    return slot.Id;
  }
  // None when no line or entry names the cell.
  std::uint32_t Find(std::size_t key) const {
    if (!byKey_.empty()) return byKey_[key];
    if (slots_.empty()) return None;
    const Slot& slot = slots_[At(key)];
    return slot.Key == 0 ? None : slot.Id;
  }
  std::size_t size() const { return count_; }

 private:
  // A table of 4 KB at most; the numbers by key take 256 KB.
  static constexpr std::uint32_t MostInTable = 256;
  struct Slot {
    std::uint32_t Key = 0;  // the cell's key + 1; 0 is a free slot
    std::uint32_t Id = 0;
  };
  // The key's slot, or the free one where it would go.
  std::size_t At(std::size_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & mask;
    while (slots_[at].Key != 0 && slots_[at].Key != key + 1) at = (at + 1) & mask;
    return at;
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(16, 2 * old.size()), Slot{});
    for (const Slot& slot : old)
      if (slot.Key != 0) slots_[At(slot.Key - 1)] = slot;
  }
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> byKey_;  // once the table is full
  std::uint32_t count_ = 0;
};

// The 16-bit key of a cell the game reads from a coordinate, or none for a cell beyond the
// range no structure's cell can have.
std::optional<std::size_t> GameCellKey(std::int64_t cell) {
  if (cell < std::numeric_limits<std::int16_t>::min() ||
      cell > std::numeric_limits<std::int16_t>::max())
    return std::nullopt;
  return CellKey(static_cast<std::int16_t>(cell));
}

// Each entry takes the structure it stands for on its cell, cell after cell (entries in the
// order the game read them, structures in list order), so that each cell's structures are at
// hand while its entries take them: a large section names many cells, each many times. Gives
// the rows of the old section in the order the game read their entries; an entry on a cell
// without a structure is kept as a row of its own. Cells go by their numbers; an entry beyond
// every cell has the number after the last.
void TakeRows(Scenario& scenario, const std::vector<OldBaseEntry>& entries,
              const std::vector<std::uint32_t>& cells, const std::vector<std::uint64_t>& codes,
              const std::vector<std::uint32_t>& entriesFrom,
              const std::vector<std::uint32_t>& rowsFrom, const NamedCells& named,
              std::vector<std::int64_t>& oldRows) {
  const StructureTable& table = scenario.Table;
  const std::size_t cellCount = entriesFrom.size() - 2;
  // Each entry's code goes with it, so that a cell's entries are read one after another.
  struct Entry {
    std::uint64_t Code;
    std::uint32_t K;  // its place among the entries the game reads
  };
  std::vector<Entry> entriesByCell(entries.size());
  std::vector<Named> rowsByCell;
  platform::ReserveBroughtIn(rowsByCell, rowsFrom[cellCount + 1]);
  rowsByCell.resize(rowsFrom[cellCount + 1]);
  {
    std::vector<std::uint32_t> nextEntry(entriesFrom.begin(), entriesFrom.end() - 1);
    for (std::size_t k = 0; k < entries.size(); ++k)
      entriesByCell[nextEntry[cells[k]]++] = {codes[k], static_cast<std::uint32_t>(k)};
    std::vector<std::uint32_t> nextRow(rowsFrom.begin(), rowsFrom.end() - 1);
    for (std::size_t row = 0; row < table.size() && !rowsByCell.empty(); ++row) {
      const std::uint32_t id = named.Find(CellKey(table[row].Cell));
      if (id != NamedCells::None && rowsFrom[id + 1] > rowsFrom[id])
        rowsByCell[nextRow[id]++] = {CodeKey(table[row].Code).value_or(0),
                                     static_cast<std::uint32_t>(row)};
    }
  }
  constexpr std::int64_t Kept = -1, Nothing = -2;
  std::vector<std::int64_t> takes(entries.size(), Kept);
  CellTakes cell;
  for (std::size_t id = 0; id < cellCount; ++id) {
    const std::span<Named> onCell(rowsByCell.data() + rowsFrom[id],
                                  rowsFrom[id + 1] - rowsFrom[id]);
    if (onCell.empty()) continue;
    cell.Start(onCell);
    for (std::uint32_t i = entriesFrom[id]; i < entriesFrom[id + 1]; ++i) {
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

}  // namespace

std::int64_t SettleRows(Scenario& scenario, const std::vector<OldBaseEntry>& entries,
                        const std::vector<std::uint16_t>& lineCells) {
  const StructureTable& table = scenario.Table;
  // Rows are kept in 32 bits.
  if (table.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  std::int64_t matches = 0;

  // The cells the old lines name, with how many name each.
  NamedCells named;
  std::vector<std::uint32_t> linesOn;
  for (const std::uint16_t key : lineCells) {
    const std::uint32_t id = named.Add(key);
    if (id == linesOn.size()) linesOn.push_back(0);
    ++linesOn[id];
  }
  // The entries, and the structures on each cell they name, counted by cell.
  std::vector<std::uint32_t> cells(entries.size());
  std::vector<std::uint64_t> codes(entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) {
    // Where the game puts an entry past 32 bits is undefined: it stands for no structure.
    const std::optional<std::size_t> key =
        entries[k].CellKnown ? GameCellKey(entries[k].Cell) : std::nullopt;
    cells[k] = key ? named.Add(*key) : NamedCells::None;
    codes[k] = CodeKey(entries[k].Code).value_or(NoCode);
  }
  // An entry that no structure's cell can equal counts after every named cell.
  const std::size_t beyond = named.size();
  linesOn.resize(beyond, 0);
  // Without entries (no old section, or one the game reads nothing from) none of it is needed.
  const std::size_t room = entries.empty() ? 0 : beyond + 2;
  std::vector<std::uint32_t> entriesFrom(room, 0), rowsFrom(room, 0);
  for (std::uint32_t& cell : cells) {
    if (cell == NamedCells::None) cell = static_cast<std::uint32_t>(beyond);
    ++entriesFrom[cell + 1];
  }
  // Marked: on a cell a base line names, or on one an entry names.
  std::vector<std::uint8_t> marked(table.size(), 0);
  for (std::size_t row = 0; row < table.size(); ++row) {
    const std::uint32_t id = named.Find(CellKey(table[row].Cell));
    if (id == NamedCells::None) continue;
    const std::uint32_t lines = linesOn[id];
    matches += lines;
    const bool byEntry = !entries.empty() && entriesFrom[id + 1] > 0;
    if (byEntry) ++rowsFrom[id + 1];
    marked[row] = lines > 0 || byEntry;
  }
  std::vector<std::int64_t> oldRows;
  if (!entries.empty()) {
    for (std::size_t id = 1; id < room; ++id) {
      entriesFrom[id] += entriesFrom[id - 1];
      rowsFrom[id] += rowsFrom[id - 1];
    }
    TakeRows(scenario, entries, cells, codes, entriesFrom, rowsFrom, named, oldRows);
  }
  marked.resize(table.size() + scenario.Kept.size(), 1);
  scenario.Order.Start(marked, oldRows);
  return matches;
}

}  // namespace scenario
