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

void WriteBanner(platform::AtomicWriter& out, std::int64_t rebuildCount,
                 std::string_view homePage) {
  out.WriteLine("; !");
  out.WriteLine("; ! This file has been processed by Fortix v" FORTIX_VERSION "                 ");
  out.WriteLine("; ! Fortix added " + NumberToText(rebuildCount) + " lines in the [Base] section");
  out.WriteLine("; ! Get your copy of Fortix at: " + std::string(homePage));
  out.WriteLine("; !");
}

// The entry lines in falling key order, so that 000 comes last, as they have always been
// written; each row at its place in the rebuild order.
void WriteNewSection(platform::AtomicWriter& out, const scenario::Scenario& scenario) {
  const scenario::RebuildOrder& order = scenario.Order;
  const auto structures = static_cast<std::int64_t>(scenario.Table.size());
  out.WriteLine("[Base]");
  std::string line;
  for (std::int64_t place = order.Count(); place-- > 0;) {
    const std::int64_t row = order.RowAt(place);
    line.clear();
    scenario::AppendBaseKey(line, place);
    line += '=';
    if (row < structures) {
      const scenario::StructureEntry& entry = scenario.Table[static_cast<std::size_t>(row)];
      line += entry.Code;
      line += ',';
      char digits[12];
      char* end = std::to_chars(digits, digits + sizeof digits,
                                scenario::CellToCoordinate(entry.Cell)).ptr;
      line.append(digits, static_cast<std::size_t>(end - digits));
    } else {
      // As the old section wrote it, so that the game reads it as before.
      const scenario::KeptEntry& kept = scenario.Kept[static_cast<std::size_t>(row - structures)];
      line += kept.Code;
      line += ',';
      line += kept.Coordinate;
    }
    out.WriteLine(line);
  }
  out.WriteLine("Count=" + NumberToText(order.Count()));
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
  WriteBanner(out, scenario.Order.Count(), homePage);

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

  WriteNewSection(out, scenario);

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
