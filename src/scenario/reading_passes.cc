#include "scenario/reading_passes.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

#include "platform/files/text_file.h"
#include "platform/files/text_scan.h"
#include "platform/run_end.h"
#include "scenario/cell_index.h"
#include "scenario/header_offsets.h"
#include "scenario/structure_table.h"
#include "scenario/text_helpers.h"

namespace scenario {

namespace {

constexpr std::size_t OwnerLength = 7;
constexpr std::size_t CodeLength = 4;
// Shorter base lines are skipped whatever they hold; this also passes over a short "Count=" line.
constexpr std::size_t ShortestBaseLine = 11;

bool IsComment(std::string_view line) { return !line.empty() && line.front() == ';'; }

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

// True when what the player pass gathered holds for the backup as it is now (opened to see).
bool GatheredHolds(Scenario& scenario) {
  if (!scenario.Gathered.Known) return false;
  scenario.Backup.Open();
  const bool same = scenario.Backup.Identity() == scenario.Gathered.File;
  scenario.Backup.Close();
  return same;
}

// The next line of the current section into `line`; false at the next header or the end of the
// file. An empty line has no first character, so it never ends the section.
bool NextSectionLine(platform::LineReader& in, std::string_view& line, std::string& spill) {
  if (in.Eof()) return false;
  line = in.ReadLineView(spill);
  return line.empty() || line.front() != '[';
}

}  // namespace

std::string ReadPlayer(Scenario& scenario) {
  platform::LineReader& in = scenario.Backup;
  PlayerPassFindings& gathered = scenario.Gathered;
  std::string player;
  in.Open();
  scenario.Headers.StartNoting(in.Identity());
  gathered = PlayerPassFindings{};
  gathered.File = in.Identity();
  enum class Section { Other, Structures, Base } section = Section::Other;
  std::string spill;
  while (!in.Eof()) {
    // Outside the two sections, lines that neither name the player nor begin with "[" matter
    // to no pass.
    if (section == Section::Other) {
      in.SkipLinesWithoutEither(PlayerMark, '[');
      if (in.Eof()) break;
    }
    const platform::FileOffset at = in.LineOffset();
    const std::string_view line = in.ReadLineView(spill);
    // Case-sensitive and anywhere in the line: a comment or a longer key counts too.
    if (NamesPlayer(line)) {
      player.assign(FieldView(line, 2));
      if (gathered.StructuresFound && !EqualsUpper(player, gathered.FilteredWith))
        gathered.PlayerChanged = true;
    }
    scenario.Headers.NoteLine(at, line);
    // A line that begins with "[" ends a section, and may begin the next.
    if (!line.empty() && line.front() == '[') {
      section = Section::Other;
      if (!gathered.StructuresFound && IsSectionHeader(line, StructuresHeader)) {
        section = Section::Structures;
        gathered.StructuresFound = true;
        gathered.FilteredWith = UpperText(player);
        constexpr platform::FileOffset ShortestLikelyLine = 8;
        ReserveTable(gathered.Table,
                     static_cast<std::size_t>((in.Identity().Size - at) / ShortestLikelyLine));
      } else if (!gathered.BaseFound && IsSectionHeader(line, BaseHeader)) {
        section = Section::Base;
        gathered.BaseFound = true;
      }
      continue;
    }
    if (section == Section::Structures && !gathered.PlayerChanged) {
      TakeStructure(line, gathered.FilteredWith, gathered.Table);
    } else if (section == Section::Base && gathered.BaseKept) {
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
  in.Close();
  scenario.Headers.EndNoting();
  // Filtered anew by the structure pass, which reads them again.
  if (gathered.PlayerChanged) std::vector<StructureEntry>().swap(gathered.Table);
  gathered.Known = true;
  scenario.Player = UpperText(player);
  return player;
}

bool ReadStructures(Scenario& scenario) {
  platform::LineReader& in = scenario.Backup;
  PlayerPassFindings& gathered = scenario.Gathered;
  StructureTable& table = scenario.Table;
  table.clear();
  const bool holds = GatheredHolds(scenario);
  bool found = holds && gathered.StructuresFound;
  if (found && !gathered.PlayerChanged && gathered.FilteredWith == scenario.Player) {
    table = std::move(gathered.Table);
  } else {
    std::string line;
    found = (!holds || gathered.StructuresFound) &&
            scenario.Headers.OpenAtHeader(in, line, StructuresHeader);
    if (found) {
      ReserveTable(table, scenario.Headers.StructureLinesAtMost(in));
      std::string_view view;
      while (NextSectionLine(in, view, line)) TakeStructure(view, scenario.Player, table);
    }
    in.Close();
  }
  // A section that is gone because another program cut the file is no fault of the scenario.
  if (!found) in.File().RequireUnchanged("while it was read");
  return found;
}

std::int64_t ReadBase(Scenario& scenario, const MatchesShown& showMatches) {
  platform::LineReader& in = scenario.Backup;
  const PlayerPassFindings& gathered = scenario.Gathered;
  if (GatheredHolds(scenario) && gathered.BaseKept) {
    if (!gathered.BaseFound) return 0;
    CellIndex index(scenario.Table);
    std::int64_t matches = 0;
    for (const std::int16_t cell : gathered.BaseCells)
      matches += static_cast<std::int64_t>(index.MarkEntriesOn(cell));
    // Every match would show the count so far. Between the matches nothing is read, shown,
    // logged or asked of the screen, so showing it once, with the last count, leaves the same
    // behind; on a large map this saves millions of rewrites.
    if (matches > 0) showMatches(matches);
    return matches;
  }
  std::string line;
  std::int64_t matches = 0;
  if (scenario.Headers.OpenAtHeader(in, line, BaseHeader)) {
    CellIndex index(scenario.Table);
    std::string_view view;
    std::int16_t cell;
    while (NextSectionLine(in, view, line)) {
      if (!BaseCell(view, cell)) continue;
      const std::size_t marked = index.MarkEntriesOn(cell);
      if (marked == 0) continue;
      matches += static_cast<std::int64_t>(marked);
      // As above, for the lines read so far: a read that fails leaves the count of those.
      showMatches(matches);
    }
  }
  in.Close();
  return matches;
}

}  // namespace scenario
