#include "writer/scenario_writer.h"

#include <charconv>
#include <string>

#include "driver/exits.h"
#include "platform/console.h"
#include "platform/run_end.h"
#include "platform/text_file.h"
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

void WriteBanner(std::int64_t rebuildCount) {
  WriteLine(OutFile, "; !");
  WriteLine(OutFile, "; ! This file has been processed by Fortix v1.00                 ");
  WriteLine(OutFile, "; ! Fortix added " + NumberToText(rebuildCount) + " lines in the [Base] section");
  WriteLine(OutFile, std::string("; ! Get your copy of Fortix at: ") + driver::HomePage);
  WriteLine(OutFile, "; !");
}

// Numbered downward to 000 in table order, so the last entry written is 000.
void WriteNewSection(std::int64_t rebuildCount) {
  WriteLine(OutFile, "[Base]");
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
    WriteLine(OutFile, line);
  }
  WriteLine(OutFile, "Count=" + NumberToText(rebuildCount));
}

// Closing puts the new file in place and then syncs its folder. Should only that last step fail,
// the new scenario is complete under its name, and the report must say so, not send the user to
// the backup.
void CloseNewScenario() {
  try {
    platform::Close(OutFile);
  } catch (platform::RunEnded& end) {
    if (!OutFile.Placed) throw;
    const std::string before = platform::ScenarioWhereabouts() + "\n";
    if (end.Report.size() >= before.size() &&
        end.Report.compare(end.Report.size() - before.size(), before.size(), before) == 0)
      end.Report.resize(end.Report.size() - before.size());
    scenario::NoteScenarioRewritten();
    end.Report.append(platform::ScenarioWhereabouts()).append("\n");
    throw;
  }
  scenario::NoteScenarioRewritten();
}

}  // namespace

bool IsOldBaseHeader(std::string_view line) {
  if (line.empty() || line[0] == ';') return false;
  std::size_t at = scenario::FindUpper(line, "[BASE]");
  return at != std::string_view::npos && line.substr(0, at).find('=') == std::string_view::npos;
}

void WriteScenario() {
  driver::RestoreScreen();
  WriteLine("Updating....");
  WriteLine();
  platform::Reset(InFile);
  platform::Rewrite(OutFile, &InFile);
  const std::int64_t rebuildCount = CountRebuilds();
  WriteBanner(rebuildCount);

  // The lines before the old section.
  std::string held;
  platform::ReadLine(InFile, held);
  for (;;) {
    if (!BeginsWith(held, BannerMark)) {
      if (IsOldBaseHeader(held)) break;
      WriteLine(OutFile, held);
    }
    if (platform::Eof(InFile)) break;
    // A line that does not begin with ";" is no banner line and one without "[" no header:
    // copied as it stands.
    platform::CopyLinesWithout(InFile, OutFile, "[", ";");
    if (platform::Eof(InFile)) break;
    platform::ReadLine(InFile, held);
  }

  WriteNewSection(rebuildCount);

  // Skip the old section up to the next header.
  platform::ReadLine(InFile, held);
  while (!platform::Eof(InFile) && !BeginsWith(held, "[")) {
    platform::SkipLinesNotBeginningWith(InFile, '[');
    if (!platform::Eof(InFile)) platform::ReadLine(InFile, held);
  }

  WriteLine(OutFile, "");
  if (BeginsWith(held, "[")) {
    WriteLine(OutFile, held);
    while (!platform::Eof(InFile)) {
      platform::CopyLinesWithout(InFile, OutFile, "");
      if (platform::Eof(InFile)) break;
      platform::ReadLine(InFile, held);
      WriteLine(OutFile, held);
    }
  }
  platform::Close(InFile);
  CloseNewScenario();

  WriteLine("Changes have been written to the ini-file.");
  WriteLine("A backup can be found as a .BAK file");
  WriteLine();
  driver::ShowFarewell();
}

}  // namespace writer
