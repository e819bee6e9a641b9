#include "writer/scenario_writer.h"

#include <charconv>
#include <string>

#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "scenario/structure_table.h"
#include "scenario/text_helpers.h"

namespace writer {
namespace {

using scenario::NumberToText;

bool BeginsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

std::int64_t CountRebuilds(const scenario::StructureTable& table) {
  std::int64_t count = 0;
  for (const auto& entry : table) count += entry.Rebuild ? 1 : 0;
  return count;
}

void WriteBanner(platform::AtomicWriter& out, std::int64_t rebuildCount,
                 std::string_view homePage) {
  out.WriteLine("; !");
  out.WriteLine("; ! This file has been processed by Fortix v" FORTIX_VERSION "                 ");
  out.WriteLine("; ! Fortix added " + NumberToText(rebuildCount) + " lines in the [Base] section");
  out.WriteLine("; ! Get your copy of Fortix at: " + std::string(homePage));
  out.WriteLine("; !");
}

// Numbered downward to 000 in table order, so the last entry written is 000.
void WriteNewSection(platform::AtomicWriter& out, const scenario::StructureTable& table,
                     std::int64_t rebuildCount) {
  out.WriteLine("[Base]");
  std::int64_t number = rebuildCount;
  std::string line;
  for (const auto& entry : table) {
    if (!entry.Rebuild) continue;
    --number;
    line.clear();
    scenario::AppendBaseKey(line, number);
    line += '=';
    line += entry.Code;
    line += ',';
    char digits[12];
    char* end =
        std::to_chars(digits, digits + sizeof digits, scenario::CellToCoordinate(entry.Cell)).ptr;
    line.append(digits, static_cast<std::size_t>(end - digits));
    out.WriteLine(line);
  }
  out.WriteLine("Count=" + NumberToText(rebuildCount));
}

// Lines that begin with none of these are neither banner lines nor the old header, and are
// copied in bulk; made from the two tests' own texts, so that they cannot drift apart.
constexpr char LinesLookedAt[] = {BannerMark.front(), scenario::BaseHeader.front()};

}  // namespace

bool IsOldBaseHeader(std::string_view line) {
  return scenario::IsSectionHeader(line, scenario::BaseHeader);
}

void WriteScenario(scenario::Scenario& scenario, std::string_view homePage) {
  platform::LineReader& in = scenario.Backup;
  platform::AtomicWriter& out = scenario.Output;
  in.Open();
  // Made from exactly the bytes the passes read, or not at all.
  in.File().RequireUnchanged("while the list was shown");
  out.Open(&in, platform::ScenarioPlace::Rewritten);
  const std::int64_t rebuildCount = CountRebuilds(scenario.Table);
  WriteBanner(out, rebuildCount, homePage);

  // The lines before the old section.
  std::string held;
  in.ReadLine(held);
  for (;;) {
    if (!BeginsWith(held, BannerMark)) {
      if (IsOldBaseHeader(held)) break;
      out.WriteLine(held);
    }
    if (in.Eof()) break;
    in.CopyLinesNotBeginningWith(out,
                                     std::string_view(LinesLookedAt, sizeof LinesLookedAt));
    if (in.Eof()) break;
    in.ReadLine(held);
  }

  WriteNewSection(out, scenario.Table, rebuildCount);

  // Skip the old section up to the next header.
  in.ReadLine(held);
  while (!in.Eof() && !BeginsWith(held, "[")) {
    in.SkipLinesNotBeginningWith('[');
    if (!in.Eof()) in.ReadLine(held);
  }

  out.WriteLine("");
  if (BeginsWith(held, "[")) {
    out.WriteLine(held);
    while (!in.Eof()) {
      in.CopyLinesNotBeginningWith(out, "");
      if (in.Eof()) break;
      in.ReadLine(held);
      out.WriteLine(held);
    }
  }
  in.Close();
  out.Close();
}

}  // namespace writer
