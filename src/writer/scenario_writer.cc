#include "writer/scenario_writer.h"

#include <array>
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
  bool Enough() const { return bytes_ >= keep_; }
  void Keep(std::size_t keep) { keep_ = keep; }
  std::int64_t Bytes() const { return static_cast<std::int64_t>(bytes_); }
  std::string& Head() { return head_; }

 private:
  void Add(std::string_view text) {
    if (head_.size() < keep_) head_.append(text.substr(0, keep_ - head_.size()));
    bytes_ += text.size();
  }
  std::size_t keep_;
  std::size_t bytes_ = 0;
  std::string head_;
};

// The real file takes whole runs of plain lines straight from the reader's window; a measure
// takes every line through WriteLine, which the copy loops do for whatever the fast path leaves.
void CopyPlainLines(platform::LineReader& in, platform::AtomicWriter& out,
                    std::string_view firsts) {
  in.CopyLinesNotBeginningWith(out, firsts);
}
void CopyPlainLines(platform::LineReader&, Measure&, std::string_view) {}
bool Enough(const platform::AtomicWriter&) { return false; }
bool Enough(const Measure& out) { return out.Enough(); }

// Numbered downward to 000 in table order, so the last entry written is 000.
template <class Out>
void WriteNewSection(Out& out, const scenario::StructureTable& table, std::int64_t rebuildCount) {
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

// Everything after the banner: the backup's lines with the new section in place of the old one.
// A measure that has seen enough stops reading.
template <class Out>
void WriteBody(platform::LineReader& in, Out& out, const scenario::StructureTable& table,
               std::int64_t rebuildCount) {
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

  WriteNewSection(out, table, rebuildCount);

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
  const std::int64_t rebuildCount = CountRebuilds(scenario.Table);
  if (banner)
    for (const std::string& line : BannerLines(rebuildCount, homePage)) out.WriteLine(line);
  WriteBody(in, out, scenario.Table, rebuildCount);
  in.Close();
  const std::int64_t written = out.Written();
  out.Close();
  return written;
}

std::string RewriteMadeOf(const scenario::Scenario& scenario, std::string_view homePage) {
  const std::int64_t rebuildCount = CountRebuilds(scenario.Table);
  Measure made(static_cast<std::size_t>(-1));
  for (const std::string& line : BannerLines(rebuildCount, homePage)) made.WriteLine(line);
  WriteNewSection(made, scenario.Table, rebuildCount);
  return std::move(made.Head());
}

RewriteMeasure MeasureScenario(scenario::Scenario& scenario, std::string_view homePage,
                               std::size_t headBytes) {
  platform::LineReader& in = scenario.Backup;
  in.Open();
  const std::int64_t rebuildCount = CountRebuilds(scenario.Table);
  Measure out(static_cast<std::size_t>(-1));
  for (const std::string& line : BannerLines(rebuildCount, homePage)) out.WriteLine(line);
  RewriteMeasure measure;
  measure.BannerBytes = out.Bytes();
  out.Keep(static_cast<std::size_t>(measure.BannerBytes) + headBytes);
  WriteBody(in, out, scenario.Table, rebuildCount);
  in.Close();
  measure.Bytes = out.Bytes();
  measure.Complete = !out.Enough();
  measure.Head = std::move(out.Head());
  measure.Made = RewriteMadeOf(scenario, homePage);
  return measure;
}

}  // namespace writer
