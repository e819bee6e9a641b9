#include "scenario/reading_passes.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/files/text_file.h"
#include "platform/files/text_scan.h"
#include "platform/run_end.h"
#include "scenario/cell_index.h"
#include "scenario/file_roles.h"
#include "scenario/header_offsets.h"
#include "scenario/structure_table.h"
#include "scenario/text_helpers.h"

namespace scenario {

std::string PlayerName;

namespace {

constexpr std::size_t OwnerLength = 7;
constexpr std::size_t CodeLength = 4;
// Shorter base lines are skipped whatever they hold; this also passes over a short "Count=" line.
constexpr std::size_t ShortestBaseLine = 11;

bool IsComment(std::string_view line) { return !line.empty() && line.front() == ';'; }

// What the player pass, which reads every line of the file anyway, gathers for the two passes
// after it, so that neither reads the file again: the structure lines it filtered with the
// player's side as it stood then, and the cells of the base lines. Only good for the file as it
// was read, and the structures only while the side they were filtered with is the player's.
struct Gathered {
  bool Known = false;  // the player pass read the whole file
  platform::FileIdentity File;
  bool StructuresFound = false;
  std::string FilteredWith;  // upper case
  bool PlayerChanged = false;  // after the [Structures] header: the structures are filtered anew
  std::vector<StructureEntry> Table;
  bool BaseFound = false;
  bool BaseKept = true;  // false when its cells were too many to keep: the base pass reads them
  std::vector<std::int16_t> BaseCells;
};
Gathered gathered;

// Base lines beyond this many (2 bytes each) are read again by the base pass instead of kept.
constexpr std::size_t MostBaseCellsKept = std::size_t{8} << 20;

// A structure line as the structure pass takes it, filtered with the side `player` (upper case).
void TakeStructure(std::string_view line, std::string_view player,
                   std::vector<StructureEntry>& table) {
  if (line.empty() || IsComment(line)) return;
  std::string_view fields[5];  // key, owner, code, field 4, cell
  platform::scan::Fields(line, 1, fields, 5);
  const std::string_view owner = fields[1];
  // The whole field is compared, before it is cut to the stored length.
  if (EqualsUpper(owner, player)) return;
  StructureEntry& entry = table.emplace_back();
  entry.Owner.AssignUpper(owner.substr(0, OwnerLength));
  entry.Code = fields[2].substr(0, CodeLength);
  entry.Cell = TextToInteger(fields[4]);
  entry.Rebuild = false;
}

// The cell a base line names, or false for a line that names none.
bool BaseCell(std::string_view line, std::int16_t& cell) {
  if (IsComment(line) || line.size() < ShortestBaseLine) return false;
  cell = CoordinateToCell(DigitsToNumber(FieldView(line, 3)));
  return true;
}

// Room for as many entries as the rest of the file could hold: address space only, but growing
// would copy the table and touch twice its memory.
void ReserveTable(std::vector<StructureEntry>& table, std::size_t linesAtMost) {
  try {
    table.reserve(linesAtMost);
  } catch (const std::exception&) {
    // Then it grows as it goes.
  }
}

// True when what the player pass gathered holds for InFile as it is now (opened to see).
bool GatheredHolds() {
  if (!gathered.Known) return false;
  InFile.Open();
  const bool same = InFile.Identity() == gathered.File;
  InFile.Close();
  return same;
}

// The next line of the current section into `line`; false at the next header or the end of the
// file. An empty line has no first character, so it never ends the section.
bool NextSectionLine(std::string_view& line, std::string& spill) {
  if (InFile.Eof()) return false;
  line = InFile.ReadLineView(spill);
  return line.empty() || line.front() != '[';
}

// "Found N structure(s) already in the base section" over the current row; the count only
// grows, so each text covers the one before it.
void ShowMatches(std::int64_t matches) {
  static constexpr std::string_view Prefix = "Found ";
  static constexpr std::string_view Suffix = " structure(s) already in the base section";
  char text[Prefix.size() + 20 + Suffix.size()];
  char* end = std::copy(Prefix.begin(), Prefix.end(), text);
  end = std::to_chars(end, end + 20, matches).ptr;
  end = std::copy(Suffix.begin(), Suffix.end(), end);
  platform::PlaceCursor(1, platform::CursorRow());
  platform::WriteText(std::string_view(text, static_cast<std::size_t>(end - text)));
}

}  // namespace

void ReadPlayer() {
  InFile.Open();
  StartNotingHeaders(InFile.Identity());
  gathered = Gathered{};
  gathered.File = InFile.Identity();
  enum class Section { Other, Structures, Base } in = Section::Other;
  std::string spill;
  while (!InFile.Eof()) {
    // Outside the two sections, lines that neither name the player nor begin with "[" matter
    // to no pass.
    if (in == Section::Other) {
      InFile.SkipLinesWithoutEither("Player=", '[');
      if (InFile.Eof()) break;
    }
    const platform::FileOffset at = InFile.LineOffset();
    const std::string_view line = InFile.ReadLineView(spill);
    // Case-sensitive and anywhere in the line: a comment or a longer key counts too.
    if (line.find("Player=") != std::string_view::npos) {
      PlayerName.assign(FieldView(line, 2));
      if (gathered.StructuresFound && !EqualsUpper(PlayerName, gathered.FilteredWith))
        gathered.PlayerChanged = true;
    }
    NoteLine(at, line);
    // A line that begins with "[" ends a section, and may begin the next.
    if (!line.empty() && line.front() == '[') {
      in = Section::Other;
      if (!gathered.StructuresFound && IsSectionHeader(line, StructuresHeader)) {
        in = Section::Structures;
        gathered.StructuresFound = true;
        gathered.FilteredWith = UpperText(PlayerName);
        constexpr platform::FileOffset ShortestLikelyLine = 8;
        ReserveTable(gathered.Table, static_cast<std::size_t>(
                                         (InFile.Identity().Size - at) / ShortestLikelyLine));
      } else if (!gathered.BaseFound && IsSectionHeader(line, BaseHeader)) {
        in = Section::Base;
        gathered.BaseFound = true;
      }
      continue;
    }
    if (in == Section::Structures && !gathered.PlayerChanged) {
      TakeStructure(line, gathered.FilteredWith, gathered.Table);
    } else if (in == Section::Base && gathered.BaseKept) {
      std::int16_t cell;
      if (!BaseCell(line, cell)) continue;
      if (gathered.BaseCells.size() == MostBaseCellsKept) {
        gathered.BaseKept = false;
        std::vector<std::int16_t>().swap(gathered.BaseCells);
        continue;
      }
      gathered.BaseCells.push_back(cell);
    }
  }
  InFile.Close();
  EndNotingHeaders();
  // Filtered anew by the structure pass, which reads them again.
  if (gathered.PlayerChanged) std::vector<StructureEntry>().swap(gathered.Table);
  gathered.Known = true;
  platform::WriteLine("Player is " + PlayerName);
  PlayerName = UpperText(PlayerName);
}

void ReadStructures() {
  StructureTable.clear();
  const bool holds = GatheredHolds();
  bool found = holds && gathered.StructuresFound;
  if (found && !gathered.PlayerChanged && gathered.FilteredWith == PlayerName) {
    StructureTable = std::move(gathered.Table);
  } else {
    std::string line;
    found = (!holds || gathered.StructuresFound) && OpenAtHeader(line, StructuresHeader);
    if (found) {
      ReserveTable(StructureTable, StructureLinesAtMost());
      std::string_view view;
      while (NextSectionLine(view, line)) TakeStructure(view, PlayerName, StructureTable);
    }
    InFile.Close();
  }
  if (!found) {
    // A section that is gone because another program cut the file is no fault of the scenario.
    InFile.File().RequireUnchanged("while it was read");
    platform::WriteLine("[Structures] section not found in ini-file");
    // Nothing is left to do with the scenario, so it goes back under its own name.
    MoveBackupBack("while it was read");
    platform::EndRun(1);
  }
  platform::WriteLine("Found " + NumberToText(StructureCount()) + " structure(s) not owned by " +
                      PlayerName);
}

void ReadBase() {
  if (GatheredHolds() && gathered.BaseKept) {
    if (!gathered.BaseFound) return;
    CellIndex index(StructureTable);
    std::int64_t matches = 0;
    for (const std::int16_t cell : gathered.BaseCells)
      matches += static_cast<std::int64_t>(index.MarkEntriesOn(cell));
    // Every match rewrites the row with the count so far. Between the matches nothing is read,
    // shown, logged or asked of the screen, so writing the row once, with the last count,
    // leaves the same row behind; on a large map this saves millions of rewrites.
    if (matches > 0) ShowMatches(matches);
    return;
  }
  std::string line;
  if (OpenAtHeader(line, BaseHeader)) {
    CellIndex index(StructureTable);
    std::int64_t matches = 0;
    std::string_view view;
    std::int16_t cell;
    while (NextSectionLine(view, line)) {
      if (!BaseCell(view, cell)) continue;
      const std::size_t marked = index.MarkEntriesOn(cell);
      if (marked == 0) continue;
      matches += static_cast<std::int64_t>(marked);
      // As above, for the lines read so far: a read that fails leaves the count of those.
      ShowMatches(matches);
    }
  }
  InFile.Close();
}

void ResetScenarioState() {
  StructureTable.clear();
  PlayerName.clear();
  gathered = Gathered{};
  ForgetHeaders();
}

}  // namespace scenario
