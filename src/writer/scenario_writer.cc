#include "writer/scenario_writer.h"

#include <algorithm>
#include <array>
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

std::array<std::string, 5> BannerLines(std::int64_t rebuildCount, std::string_view homePage) {
  return {
      "; !",
      "; ! This file has been processed by Fortix v" FORTIX_VERSION "                 ",
      "; ! Fortix added " + NumberToText(rebuildCount) + " lines in the [Base] section",
      "; ! Get your copy of Fortix at: " + std::string(homePage),
      "; !",
  };
}

// The measuring end of the rewrite: counts what would be written and keeps its first bytes.
class Measure {
 public:
  explicit Measure(std::size_t keep) : keep_(keep) {}
  void WriteLine(std::string_view line) {
    Add(line);
    Add("\r\n");
  }
  // Whole lines, each with its line end.
  void WriteLines(std::string_view lines) { Add(lines); }
  bool Enough() const { return bytes_ >= keep_; }
  // What is left to see before Enough.
  std::size_t Left() const { return bytes_ >= keep_ ? 0 : keep_ - bytes_; }
  void Keep(std::size_t keep) { keep_ = keep; }
  std::int64_t Bytes() const { return static_cast<std::int64_t>(bytes_); }
  std::string& Head() { return head_; }
  // No more than is kept.
  void Reserve(std::size_t bytes) { head_.reserve(std::min(bytes, keep_)); }

 private:
  void Add(std::string_view text) {
    if (head_.size() < keep_) head_.append(text.substr(0, keep_ - head_.size()));
    bytes_ += text.size();
  }
  std::size_t keep_;
  std::size_t bytes_ = 0;
  std::string head_;
};

// Whole runs of plain lines go straight from the reader's window, the copy loops take the rest
// line by line; a measure stops at the line where it has seen enough, as the loops do.
void CopyPlainLines(platform::LineReader& in, platform::AtomicWriter& out,
                    std::string_view firsts) {
  in.CopyLinesNotBeginningWith(out, firsts);
}
void CopyPlainLines(platform::LineReader& in, Measure& out, std::string_view firsts) {
  while (!out.Enough()) {
    const std::string_view lines = in.TakeLinesNotBeginningWith(firsts, out.Left());
    if (lines.empty()) return;
    out.WriteLines(lines);
  }
}
bool Enough(const platform::AtomicWriter&) { return false; }
bool Enough(const Measure& out) { return out.Enough(); }

// A marked row as its entry line needs it. A structure's are gathered in one walk down the table:
// a walk in place order would jump about the table wherever the order is the map maker's own.
struct Placed {
  scenario::ShortText<4> Code;
  bool Kept = false;  // a kept entry's row, written as the old section wrote it
  std::int16_t Cell = 0;
};

// The entry lines in falling key order, so that 000 comes last, as they have always been
// written; each row at its place in the rebuild order.
template <class Out>
void WriteNewSection(Out& out, const scenario::Scenario& scenario) {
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
  for (std::int64_t place = order.Count(); place-- > 0 && !Enough(out);) {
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

// Everything after the banner: the backup's lines with the new section in place of the old one.
// A measure that has seen enough stops reading.
template <class Out>
void WriteBody(platform::LineReader& in, Out& out, const scenario::Scenario& scenario) {
  // The lines before the old section.
  std::string held;
  in.ReadLine(held);
  for (;;) {
    if (!BeginsWith(held, BannerMark)) {
      if (IsOldBaseHeader(held)) break;
      out.WriteLine(held);
    }
    if (in.Eof() || Enough(out)) break;
    CopyPlainLines(in, out, std::string_view(LinesLookedAt, sizeof LinesLookedAt));
    if (in.Eof()) break;
    in.ReadLine(held);
  }
  if (Enough(out)) return;

  WriteNewSection(out, scenario);
  if (Enough(out)) return;

  // Skip the old section up to the next header.
  in.ReadLine(held);
  while (!in.Eof() && !BeginsWith(held, "[")) {
    in.SkipLinesNotBeginningWith('[');
    if (!in.Eof()) in.ReadLine(held);
  }

  out.WriteLine("");
  if (BeginsWith(held, "[")) {
    out.WriteLine(held);
    while (!in.Eof() && !Enough(out)) {
      CopyPlainLines(in, out, "");
      if (in.Eof()) break;
      in.ReadLine(held);
      out.WriteLine(held);
    }
  }
}

}  // namespace

bool IsOldBaseHeader(std::string_view line) {
  return scenario::IsSectionHeader(line, scenario::BaseHeader);
}

std::int64_t WriteScenario(scenario::Scenario& scenario, std::string_view homePage, bool banner) {
  platform::LineReader& in = scenario.Backup;
  platform::AtomicWriter& out = scenario.Output;
  in.Open();
  // Made from exactly the bytes the passes read, or not at all.
  in.File().RequireUnchanged("while the list was shown");
  out.Open(&in, platform::ScenarioPlace::Rewritten);
  if (banner)
    for (const std::string& line : BannerLines(scenario.Order.Count(), homePage))
      out.WriteLine(line);
  WriteBody(in, out, scenario);
  in.Close();
  const std::int64_t written = out.Written();
  out.Close();
  return written;
}

RewriteMeasure MeasureScenario(scenario::Scenario& scenario, std::string_view homePage,
                               std::size_t headBytes) {
  platform::LineReader& in = scenario.Backup;
  in.Open();
  Measure out(static_cast<std::size_t>(-1));
  for (const std::string& line : BannerLines(scenario.Order.Count(), homePage))
    out.WriteLine(line);
  RewriteMeasure measure;
  measure.BannerBytes = out.Bytes();
  out.Keep(static_cast<std::size_t>(measure.BannerBytes) + headBytes);
  measure.OrderRevision = scenario.Order.Revision();
  // Room at once for about what a rewrite of the file holds (the banner, the file, an entry
  // line of the new section seldom longer than 32 bytes): grown as it goes, the head would be
  // copied into fresh pages at each step.
  out.Reserve(static_cast<std::size_t>(measure.BannerBytes + in.Identity().Size +
                                       32 * scenario.Order.Count()));
  WriteBody(in, out, scenario);
  in.Close();
  measure.Bytes = out.Bytes();
  measure.Complete = !out.Enough();
  measure.Head = std::move(out.Head());
  return measure;
}

}  // namespace writer
