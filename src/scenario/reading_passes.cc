#include "scenario/reading_passes.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string_view>

#include "platform/console.h"
#include "platform/run_end.h"
#include "platform/text_file.h"
#include "platform/text_scan.h"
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

// The next line of the current section into `line`; false at the next header or the end of the
// file. An empty line has no first character, so it never ends the section.
bool NextSectionLine(std::string_view& line, std::string& spill) {
  if (platform::Eof(InFile)) return false;
  line = platform::ReadLineView(InFile, spill);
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
  platform::Reset(InFile);
  StartNotingHeaders(InFile.Identity);
  std::string line;
  while (!platform::Eof(InFile)) {
    // Skips lines that neither name the player nor begin with "[": they matter to no pass.
    platform::SkipLinesWithoutEither(InFile, "Player=", '[');
    if (platform::Eof(InFile)) break;
    const platform::FileOffset at = platform::LineOffset(InFile);
    platform::ReadLine(InFile, line);
    // Case-sensitive and anywhere in the line: a comment or a longer key counts too.
    if (std::string_view(line).find("Player=") != std::string_view::npos)
      PlayerName.assign(FieldView(line, 2));
    NoteLine(at, line);
  }
  platform::Close(InFile);
  EndNotingHeaders();
  platform::WriteLine("Player is " + PlayerName);
  PlayerName = UpperText(PlayerName);
}

void ReadStructures() {
  std::string line;
  if (!OpenAtHeader(line, StructuresHeader)) {
    platform::Close(InFile);
    platform::WriteLine("[Structures] section not found in ini-file");
    // Nothing is left to do with the scenario, so it goes back under its own name.
    MoveBackupBack();
    platform::EndRun(1);
  }
  StructureTable.clear();
  // Room for as many entries as the section could hold: address space only, but growing would
  // copy the table and touch twice its memory.
  try {
    StructureTable.reserve(StructureLinesAtMost());
  } catch (const std::exception&) {
    // Then it grows as it goes.
  }
  std::string_view view;
  while (NextSectionLine(view, line)) {
    if (view.empty() || IsComment(view)) continue;
    std::string_view fields[5];  // key, owner, code, field 4, cell
    platform::scan::Fields(view, 1, fields, 5);
    const std::string_view owner = fields[1];
    // The whole field is compared, before it is cut to the stored length.
    if (EqualsUpper(owner, PlayerName)) continue;
    StructureEntry& entry = StructureTable.emplace_back();
    entry.Owner.AssignUpper(owner.substr(0, OwnerLength));
    entry.Code = fields[2].substr(0, CodeLength);
    entry.Cell = TextToInteger(fields[4]);
    entry.Rebuild = false;
  }
  platform::WriteLine("Found " + NumberToText(StructureCount()) + " structure(s) not owned by " +
                      PlayerName);
  platform::Close(InFile);
}

void ReadBase() {
  std::string line;
  if (OpenAtHeader(line, BaseHeader)) {
    CellIndex index(StructureTable);
    std::int64_t matches = 0;
    std::string_view view;
    while (NextSectionLine(view, line)) {
      if (IsComment(view) || view.size() < ShortestBaseLine) continue;
      const std::int16_t cell = CoordinateToCell(DigitsToNumber(FieldView(view, 3)));
      const std::size_t marked = index.MarkEntriesOn(cell);
      if (marked == 0) continue;
      matches += static_cast<std::int64_t>(marked);
      // Every match rewrites the row with the count so far. Between the matches of one line
      // nothing shows, logs or reads the screen, so writing the row once, with the line's last
      // count, leaves the same row behind; on a large map this saves millions of rewrites.
      ShowMatches(matches);
    }
  }
  platform::Close(InFile);
}

void ResetScenarioState() {
  StructureTable.clear();
  PlayerName.clear();
  ForgetHeaders();
}

}  // namespace scenario
