#include "writer/scenario_writer.h"

#include <charconv>
#include <optional>
#include <string>

#include "check/check_command.h"
#include "platform/console/console.h"
#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "scenario/file_roles.h"
#include "scenario/structure_table.h"
#include "scenario/text_helpers.h"

namespace writer {
namespace {

using platform::WriteLine;
using scenario::InFile;
using scenario::NumberToText;
using scenario::OutFile;

bool BeginsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

std::int64_t CountRebuilds() {
  std::int64_t count = 0;
  for (const auto& entry : scenario::StructureTable) count += entry.Rebuild ? 1 : 0;
  return count;
}

void WriteBanner(std::int64_t rebuildCount, std::string_view homePage) {
  OutFile.WriteLine("; !");
  OutFile.WriteLine("; ! This file has been processed by Fortix v" FORTIX_VERSION "                 ");
  OutFile.WriteLine("; ! Fortix added " + NumberToText(rebuildCount) + " lines in the [Base] section");
  OutFile.WriteLine("; ! Get your copy of Fortix at: " + std::string(homePage));
  OutFile.WriteLine("; !");
}

// Numbered downward to 000 in table order, so the last entry written is 000.
void WriteNewSection(std::int64_t rebuildCount) {
  OutFile.WriteLine("[Base]");
  std::int64_t number = rebuildCount;
  std::string line;
  for (const auto& entry : scenario::StructureTable) {
    if (!entry.Rebuild) continue;
    --number;
    char digits[24];
    std::size_t length = static_cast<std::size_t>(std::to_chars(digits, digits + 24, number).ptr - digits);
    line.assign(length < 3 ? 3 - length : 0, '0');
    line.append(digits, length);
    line += '=';
    line += entry.Code;
    line += ',';
    length = static_cast<std::size_t>(
        std::to_chars(digits, digits + 24, scenario::CellToCoordinate(entry.Cell)).ptr - digits);
    line.append(digits, length);
    OutFile.WriteLine(line);
  }
  OutFile.WriteLine("Count=" + NumberToText(rebuildCount));
}

// Lines that begin with none of these are neither banner lines nor the old header, and are
// copied in bulk; made from the two tests' own texts, so that they cannot drift apart.
constexpr char LinesLookedAt[] = {BannerMark.front(), scenario::BaseHeader.front()};

}  // namespace

bool IsOldBaseHeader(std::string_view line) {
  return scenario::IsSectionHeader(line, scenario::BaseHeader);
}

void WriteScenario(std::string_view homePage) {
  WriteLine("Updating....");
  WriteLine();
  InFile.Open();
  // Made from exactly the bytes the passes read, or not at all.
  InFile.File().RequireUnchanged("while the list was shown");
  OutFile.Open(&InFile, platform::ScenarioPlace::Rewritten);
  const std::int64_t rebuildCount = CountRebuilds();
  WriteBanner(rebuildCount, homePage);

  // The lines before the old section.
  std::string held;
  InFile.ReadLine(held);
  for (;;) {
    if (!BeginsWith(held, BannerMark)) {
      if (IsOldBaseHeader(held)) break;
      OutFile.WriteLine(held);
    }
    if (InFile.Eof()) break;
    InFile.CopyLinesNotBeginningWith(OutFile,
                                     std::string_view(LinesLookedAt, sizeof LinesLookedAt));
    if (InFile.Eof()) break;
    InFile.ReadLine(held);
  }

  WriteNewSection(rebuildCount);

  // Skip the old section up to the next header.
  InFile.ReadLine(held);
  while (!InFile.Eof() && !BeginsWith(held, "[")) {
    InFile.SkipLinesNotBeginningWith('[');
    if (!InFile.Eof()) InFile.ReadLine(held);
  }

  OutFile.WriteLine("");
  if (BeginsWith(held, "[")) {
    OutFile.WriteLine(held);
    while (!InFile.Eof()) {
      InFile.CopyLinesNotBeginningWith(OutFile, "");
      if (InFile.Eof()) break;
      InFile.ReadLine(held);
      OutFile.WriteLine(held);
    }
  }
  InFile.Close();
  OutFile.Close();

  WriteLine("Changes have been written to the ini-file.");
  if (std::optional<std::string> notice =
          check::GameLimitNotice(OutFile.FileSystem(), scenario::ScenarioName))
    WriteLine(*notice);
  WriteLine("A backup can be found as a .BAK file");
  WriteLine();
}

}  // namespace writer
