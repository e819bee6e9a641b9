#include "scenario/reading_passes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/console.h"
#include "platform/run_end.h"
#include "platform/text_file.h"
#include "scenario/file_roles.h"
#include "scenario/structure_table.h"
#include "scenario/text_helpers.h"

namespace scenario {

std::string PlayerName;

namespace {

constexpr std::size_t OwnerLength = 7;
constexpr std::size_t CodeLength = 4;
// Shorter base lines are skipped whatever they hold; this also passes over a short "Count=" line.
constexpr std::size_t ShortestBaseLine = 11;

// Fields 1 to N of a line, each as FieldView gives it, in one pass over the line.
template <std::size_t N>
std::array<std::string_view, N> LeadingFields(std::string_view line) {
  std::array<std::string_view, N> fields{};
  const char* p = line.data();
  const std::size_t n = line.size();
  std::size_t begin = 0;
  std::size_t k = 0;
  auto endField = [&](std::size_t at) {
    fields[k++] = std::string_view(p + begin, at - begin);
    begin = at + 1;
    return k == N;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  // The separators of 16 bytes at a time: fields are short, and a byte loop mispredicts at each.
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i equals = _mm_set1_epi8('=');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, equals))));
    for (; mask != 0; mask &= mask - 1)
      if (endField(i + static_cast<std::size_t>(__builtin_ctz(mask)))) return fields;
  }
#endif
  for (; i < n; ++i)
    if ((p[i] == ',' || p[i] == '=') && endField(i)) return fields;
  // The last field runs to the end of the line; those after it are empty.
  fields[k] = std::string_view(p + begin, n - begin);
  return fields;
}

// Where the player pass, which reads every line, saw the first line of each header, so that the
// later passes need not read their way there again. Only good for the file as it was then.
struct HeadersSeen {
  bool Known = false;  // the player pass read the whole file
  platform::FileIdentity File;
  std::optional<off_t> Structures;
  std::optional<off_t> StructuresEnd;  // the next line that begins with "[", or the end
  std::optional<off_t> Base;
};
HeadersSeen headersSeen;


// Reads lines until the header. False when the file ends first.
bool SkipToHeader(std::string& line, std::string_view header) {
  while (!platform::Eof(InFile)) {
    // Both headers begin with "[", which upper-casing leaves as it is.
    platform::SkipLinesNotBeginningWith(InFile, '[');
    if (platform::Eof(InFile)) break;
    platform::ReadLine(InFile, line);
    if (IsSectionHeader(line, header)) return true;
  }
  return false;
}

// Opens InFile and reads it up to the first line that is the header, as SkipToHeader from the
// first line does; false when there is none. Goes straight there when the player pass saw the
// file as it still is.
bool OpenAtHeader(std::string& line, std::string_view header, const std::optional<off_t>& seen) {
  if (!headersSeen.Known) {
    platform::Reset(InFile);
  } else if (!seen) {
    platform::Reset(InFile);
    if (InFile.Identity == headersSeen.File) return false;
  } else if (platform::ResetAt(InFile, *seen, headersSeen.File)) {
    platform::ReadLine(InFile, line);
    if (IsSectionHeader(line, header)) return true;
    platform::Reset(InFile);  // not where it was seen after all: look from the start
  }
  return SkipToHeader(line, header);
}

// The next line of the current section into `line`; false at the next header or the end of the
// file. An empty line has no first character, so it never ends the section.
bool NextSectionLine(std::string_view& line, std::string& spill) {
  if (platform::Eof(InFile)) return false;
  line = platform::ReadLineView(InFile, spill);
  return line.empty() || line.front() != '[';
}

// The table's positions grouped by cell, each group in ascending order, so that a base line finds
// its entries without a walk over the whole table. Offsets are as narrow as the table allows:
// the index is new memory, and new memory is slow to touch.
template <typename Offset>
struct CellIndex {
  static constexpr std::size_t Keys = 65536;
  std::vector<Offset> Bounds;     // the entries of key k are Positions[Bounds[k + 1], Bounds[k + 2])
  std::vector<Offset> Positions;  // table positions, from 1
  std::vector<bool> Marked;       // by key: its entries are marked already

  void Build() {
    Bounds.assign(Keys + 2, 0);
    Marked.assign(Keys, false);
    for (const StructureEntry& entry : StructureTable) ++Bounds[Key(entry.Cell) + 1];
    for (std::size_t k = 1; k <= Keys; ++k) Bounds[k] += Bounds[k - 1];  // Bounds[k + 1]: end of k
    Positions.resize(StructureTable.size());
    // Filled from the back, each end moves down to its group's start and the groups stay sorted.
    for (std::int64_t p = StructureCount(); p >= 1; --p)
      Positions[--Bounds[Key(Entry(p).Cell) + 1]] = static_cast<Offset>(p);
    Bounds[Keys + 1] = static_cast<Offset>(StructureTable.size());
  }

  static std::size_t Key(std::int16_t cell) { return static_cast<std::uint16_t>(cell); }
};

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
  HeadersSeen seen;
  seen.File = InFile.Identity;
  std::string line;
  while (!platform::Eof(InFile)) {
    platform::SkipLinesWithoutEither(InFile, "Player=", '[');
    if (platform::Eof(InFile)) break;
    const off_t at = platform::LineOffset(InFile);
    platform::ReadLine(InFile, line);
    // Case-sensitive and anywhere in the line: a comment or a longer key counts too.
    if (std::string_view(line).find("Player=") != std::string_view::npos)
      PlayerName.assign(FieldView(line, 2));
    if (seen.Structures && !seen.StructuresEnd && !line.empty() && line.front() == '[')
      seen.StructuresEnd = at;
    if (!seen.Structures && IsSectionHeader(line, StructuresHeader)) seen.Structures = at;
    if (!seen.Base && IsSectionHeader(line, BaseHeader)) seen.Base = at;
  }
  if (seen.Structures && !seen.StructuresEnd) seen.StructuresEnd = seen.File.Size;
  platform::Close(InFile);
  seen.Known = true;
  headersSeen = seen;
  platform::WriteLine("Player is " + PlayerName);
  PlayerName = UpperText(PlayerName);
}

void ReadStructures() {
  std::string line;
  if (!OpenAtHeader(line, StructuresHeader, headersSeen.Structures)) {
    platform::Close(InFile);
    platform::WriteLine("[Structures] section not found in ini-file");
    // Nothing is left to do with the scenario, so it goes back under its own name.
    MoveBackupBack();
    platform::EndRun(1);
  }
  StructureTable.clear();
  // Room for as many entries as the section could hold, going by its size when the player pass
  // saw it: address space only, but growing would copy the table and touch twice its memory.
  if (headersSeen.StructuresEnd && InFile.Identity == headersSeen.File) {
    constexpr off_t ShortestLikelyLine = 8;
    const off_t bytes = *headersSeen.StructuresEnd - *headersSeen.Structures;
    try {
      StructureTable.reserve(static_cast<std::size_t>(bytes / ShortestLikelyLine));
    } catch (const std::exception&) {
      // Then it grows as it goes.
    }
  }
  std::string_view view;
  while (NextSectionLine(view, line)) {
    if (view.empty() || view.front() == ';') continue;
    const auto fields = LeadingFields<5>(view);
    const std::string_view owner = fields[1];
    // The whole field is compared, before it is cut to the stored length.
    if (EqualsUpper(owner, PlayerName)) continue;
    StructureEntry& entry = StructureTable.emplace_back();
    const std::string_view cut = owner.substr(0, OwnerLength);
    char upper[16];  // more than 7: the optimiser cannot see that the cut owner never exceeds it
    std::transform(cut.begin(), cut.end(), upper, UpperChar);
    entry.Owner.assign(std::string_view(upper, cut.size()));
    entry.Code = fields[2].substr(0, CodeLength);
    entry.Cell = TextToInteger(fields[4]);
    entry.Rebuild = false;
  }
  platform::WriteLine("Found " + NumberToText(StructureCount()) + " structure(s) not owned by " +
                      PlayerName);
  platform::Close(InFile);
}

namespace {

template <typename Offset>
void MarkBaseCells(std::string& line) {
  CellIndex<Offset> index;
  index.Build();
  std::int64_t matches = 0;
  std::string_view view;
  while (NextSectionLine(view, line)) {
    if ((!view.empty() && view.front() == ';') || view.size() < ShortestBaseLine) continue;
    const std::int16_t cell = CoordinateToCell(DigitsToNumber(FieldView(view, 3)));
    const std::size_t key = CellIndex<Offset>::Key(cell);
    const std::size_t first = index.Bounds[key + 1];
    const std::size_t last = index.Bounds[key + 2];
    if (first == last) continue;
    // Marking is all the pass does to an entry, so a cell named again only counts again.
    if (!index.Marked[key]) {
      index.Marked[key] = true;
      for (std::size_t k = first; k < last; ++k) Entry(index.Positions[k]).Rebuild = true;
    }
    matches += static_cast<std::int64_t>(last - first);
    // Every match rewrites the row with the count so far. Between the matches of one line
    // nothing shows, logs or reads the screen, so writing the row once, with the line's last
    // count, leaves the same row behind; on a large map this saves millions of rewrites.
    ShowMatches(matches);
  }
}

}  // namespace

void ReadBase() {
  std::string line;
  if (OpenAtHeader(line, BaseHeader, headersSeen.Base)) {
    if (StructureTable.size() <= std::numeric_limits<std::uint16_t>::max())
      MarkBaseCells<std::uint16_t>(line);
    else if (StructureTable.size() <= std::numeric_limits<std::uint32_t>::max())
      MarkBaseCells<std::uint32_t>(line);
    else
      MarkBaseCells<std::uint64_t>(line);
  }
  platform::Close(InFile);
}

void ResetScenarioState() {
  StructureTable.clear();
  PlayerName.clear();
  headersSeen = HeadersSeen{};
}

}  // namespace scenario
