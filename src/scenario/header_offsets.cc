/*
 * Remembers where one full read of the file met the section headers, and later opens the file
 * directly at them. Notes gather in noting_ and replace seen_ only in EndNoting, so a read that
 * breaks off leaves the earlier findings in force. The remembered offsets count only while the
 * file's identity matches.
 */
#include "scenario/header_offsets.h"

#include "scenario/text_helpers.h"

namespace scenario {
namespace {

// Reads lines until the header. False when the file ends first.
bool SkipToHeader(platform::LineReader& in, std::string& line, std::string_view header) {
  while (!in.Eof()) {
    // Both headers begin with "[", which upper-casing leaves as it is.
    in.SkipLinesNotBeginningWith('[');
    if (in.Eof()) break;
    in.ReadLine(line);
    if (IsSectionHeader(line, header)) return true;
  }
  return false;
}

}  // namespace

// Any header other than StructuresHeader gets the Base offset, so callers may ask for these two
// only.
const std::optional<platform::FileOffset>& HeaderOffsets::SeenAt(std::string_view header) const {
  return header == StructuresHeader ? seen_.Structures : seen_.Base;
}

void HeaderOffsets::StartNoting(const platform::FileIdentity& file) {
  noting_ = Seen{};
  noting_.File = file;
}

void HeaderOffsets::NoteLine(platform::FileOffset at, std::string_view line) {
  // Tested before Structures is set below; otherwise the header's own line, which begins with "[",
  // would be noted as the end of its section.
  if (noting_.Structures && !noting_.StructuresEnd && !line.empty() && line.front() == '[')
    noting_.StructuresEnd = at;
  if (!noting_.Structures && IsSectionHeader(line, StructuresHeader)) noting_.Structures = at;
  if (!noting_.Base && IsSectionHeader(line, BaseHeader)) noting_.Base = at;
}

void HeaderOffsets::EndNoting() {
  // No later header: the section runs to the end of the file.
  if (noting_.Structures && !noting_.StructuresEnd) noting_.StructuresEnd = noting_.File.Size;
  noting_.Known = true;
  seen_ = noting_;
}

bool HeaderOffsets::OpenAtHeader(platform::LineReader& in, std::string& line,
                                 std::string_view header) const {
  const std::optional<platform::FileOffset>& at = SeenAt(header);
  if (!seen_.Known) {
    in.Open();
  } else if (!at) {
    in.Open();
    // The full read met no such header, and the file is still the same, so there is nothing to
    // search.
    if (in.Identity() == seen_.File) return false;
  } else if (in.OpenAt(*at, seen_.File)) {
    in.ReadLine(line);
    if (IsSectionHeader(line, header)) return true;
    in.Open();  // not where it was seen after all: look from the start
  }
  return SkipToHeader(in, line, header);
}

std::size_t HeaderOffsets::StructureLinesAtMost(const platform::LineReader& in) const {
  if (!seen_.StructuresEnd || !(in.Identity() == seen_.File)) return 0;
  constexpr platform::FileOffset ShortestLikelyLine = 8;
  // The distance counts from the header line itself: 4000 bytes give 500.
  return static_cast<std::size_t>((*seen_.StructuresEnd - *seen_.Structures) / ShortestLikelyLine);
}

}  // namespace scenario
