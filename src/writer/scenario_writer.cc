#include "writer/scenario_writer.h"

#include <charconv>
#include <string>
#include <vector>

#include "platform/files/page_memory.h"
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

// A marked row as its entry line needs it. A structure's are gathered in one walk down the table:
// a walk in place order would jump about the table wherever the order is the map maker's own.
struct Placed {
  scenario::ShortText<4> Code;
  bool Kept = false;  // a kept entry's row, written as the old section wrote it
  std::int16_t Cell = 0;
};

// The entry lines in falling key order, so that 000 comes last, as they have always been
// written; each row at its place in the rebuild order.
void WriteNewSection(platform::AtomicWriter& out, const scenario::Scenario& scenario) {
  const scenario::RebuildOrder& order = scenario.Order;
  const auto structures = static_cast<std::int64_t>(scenario.Table.size());
  std::vector<Placed> byPlace;
  platform::ReserveBroughtIn(byPlace, static_cast<std::size_t>(order.Count()));
  byPlace.assign(static_cast<std::size_t>(order.Count()), Placed{{}, true, 0});
  for (std::int64_t row = 0; row < structures; ++row) {
    const std::int64_t place = order.Place(row);
    if (place == scenario::RebuildOrder::NoPlace) continue;
    const scenario::StructureEntry& entry = scenario.Table[static_cast<std::size_t>(row)];
    byPlace[static_cast<std::size_t>(place)] = {entry.Code, false, entry.Cell};
  }
  out.WriteLine("[Base]");
  std::string line;
  for (std::int64_t place = order.Count(); place-- > 0;) {
    const Placed& placed = byPlace[static_cast<std::size_t>(place)];
    line.clear();
    scenario::AppendBaseKey(line, place);
    line += '=';
    if (!placed.Kept) {
      line += placed.Code;
      line += ',';
      char digits[12];
      char* end =
          std::to_chars(digits, digits + sizeof digits, scenario::CellToCoordinate(placed.Cell))
              .ptr;
      line.append(digits, static_cast<std::size_t>(end - digits));
    } else {
      // As the old section wrote it, so that the game reads it as before.
      const scenario::KeptEntry& kept =
          scenario.Kept[static_cast<std::size_t>(order.RowAt(place) - structures)];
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
    in.CopyLinesNotBeginningWith(out, std::string_view(LinesLookedAt, sizeof LinesLookedAt));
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
