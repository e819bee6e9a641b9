#include "scenario/header_offsets.h"

#include <optional>

#include "platform/files/text_file.h"
#include "scenario/file_roles.h"
#include "scenario/text_helpers.h"

namespace scenario {
namespace {

struct HeadersSeen {
  bool Known = false;  // the player pass read the whole file
  platform::FileIdentity File;
  std::optional<platform::FileOffset> Structures;
  std::optional<platform::FileOffset> StructuresEnd;  // the next line beginning with "["
  std::optional<platform::FileOffset> Base;
};
HeadersSeen seen, noting;

const std::optional<platform::FileOffset>& SeenAt(std::string_view header) {
  return header == StructuresHeader ? seen.Structures : seen.Base;
}

// Reads lines until the header. False when the file ends first.
bool SkipToHeader(std::string& line, std::string_view header) {
  while (!InFile.Eof()) {
    // Both headers begin with "[", which upper-casing leaves as it is.
    InFile.SkipLinesNotBeginningWith('[');
    if (InFile.Eof()) break;
    InFile.ReadLine(line);
    if (IsSectionHeader(line, header)) return true;
  }
  return false;
}

}  // namespace

void StartNotingHeaders(const platform::FileIdentity& file) {
  noting = HeadersSeen{};
  noting.File = file;
}

void NoteLine(platform::FileOffset at, std::string_view line) {
  if (noting.Structures && !noting.StructuresEnd && !line.empty() && line.front() == '[')
    noting.StructuresEnd = at;
  if (!noting.Structures && IsSectionHeader(line, StructuresHeader)) noting.Structures = at;
  if (!noting.Base && IsSectionHeader(line, BaseHeader)) noting.Base = at;
}

void EndNotingHeaders() {
  if (noting.Structures && !noting.StructuresEnd) noting.StructuresEnd = noting.File.Size;
  noting.Known = true;
  seen = noting;
}

bool OpenAtHeader(std::string& line, std::string_view header) {
  const std::optional<platform::FileOffset>& at = SeenAt(header);
  if (!seen.Known) {
    InFile.Open();
  } else if (!at) {
    InFile.Open();
    if (InFile.Identity() == seen.File) return false;
  } else if (InFile.OpenAt(*at, seen.File)) {
    InFile.ReadLine(line);
    if (IsSectionHeader(line, header)) return true;
    InFile.Open();  // not where it was seen after all: look from the start
  }
  return SkipToHeader(line, header);
}

std::size_t StructureLinesAtMost() {
  if (!seen.StructuresEnd || !(InFile.Identity() == seen.File)) return 0;
  constexpr platform::FileOffset ShortestLikelyLine = 8;
  return static_cast<std::size_t>((*seen.StructuresEnd - *seen.Structures) / ShortestLikelyLine);
}

void ForgetHeaders() { seen = noting = HeadersSeen{}; }

}  // namespace scenario
