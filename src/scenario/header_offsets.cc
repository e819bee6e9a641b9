#include "scenario/header_offsets.h"

#include "scenario/text_helpers.h"

namespace scenario {
namespace {

// Reads lines until the header. False when the file ends first.
bool SkipToHeader(platform::TextFile& in, std::string& line, std::string_view header) {
  while (!platform::Eof(in)) {
    // Both headers begin with "[", which upper-casing leaves as it is.
    platform::SkipLinesNotBeginningWith(in, '[');
    if (platform::Eof(in)) break;
    platform::ReadLine(in, line);
    if (IsSectionHeader(line, header)) return true;
  }
  return false;
}

}  // namespace

const std::optional<platform::FileOffset>& HeaderOffsets::SeenAt(std::string_view header) const {
  return header == StructuresHeader ? seen_.Structures : seen_.Base;
}

void HeaderOffsets::StartNoting(const platform::FileIdentity& file) {
  noting_ = Seen{};
  noting_.File = file;
}

void HeaderOffsets::NoteLine(platform::FileOffset at, std::string_view line) {
  if (noting_.Structures && !noting_.StructuresEnd && !line.empty() && line.front() == '[')
    noting_.StructuresEnd = at;
  if (!noting_.Structures && IsSectionHeader(line, StructuresHeader)) noting_.Structures = at;
  if (!noting_.Base && IsSectionHeader(line, BaseHeader)) noting_.Base = at;
}

void HeaderOffsets::EndNoting() {
  if (noting_.Structures && !noting_.StructuresEnd) noting_.StructuresEnd = noting_.File.Size;
  noting_.Known = true;
  seen_ = noting_;
}

bool HeaderOffsets::OpenAtHeader(platform::TextFile& in, std::string& line,
                                 std::string_view header) const {
  const std::optional<platform::FileOffset>& at = SeenAt(header);
  if (!seen_.Known) {
    platform::OpenForReading(in);
  } else if (!at) {
    platform::OpenForReading(in);
    if (in.Identity == seen_.File) return false;
  } else if (platform::OpenForReadingAt(in, *at, seen_.File)) {
    platform::ReadLine(in, line);
    if (IsSectionHeader(line, header)) return true;
    platform::OpenForReading(in);  // not where it was seen after all: look from the start
  }
  return SkipToHeader(in, line, header);
}

std::size_t HeaderOffsets::StructureLinesAtMost(const platform::TextFile& in) const {
  if (!seen_.StructuresEnd || !(in.Identity == seen_.File)) return 0;
  constexpr platform::FileOffset ShortestLikelyLine = 8;
  return static_cast<std::size_t>((*seen_.StructuresEnd - *seen_.Structures) / ShortestLikelyLine);
}

}  // namespace scenario
