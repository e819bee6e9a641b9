// libFuzzer target: the input bytes are a scenario file. Each input goes through a whole run that
// the user accepts with Enter, and then once more over the file that run wrote. The results are
// checked by rules kept here, apart from the writer (its own line splitter and header test), so
// that a fault in the writer cannot excuse itself. Any violation aborts, which libFuzzer reports.
//
// Properties:
// - the run never ends in a run-time error, and either rewrites the scenario (the backup then
//   holds the input byte for byte) or leaves it byte-identical under its own name;
// - the new file is the banner, the input's lines before the old [Base] header (banner lines
//   dropped), the new section, one empty line and every line from the next header on, each line
//   byte for byte and ended by CR LF; the banner is left out only of a file that comes near the
//   most the game reads (131,071 bytes) with it;
// - a second rewrite of that file changes nothing but banner line 3 and the [Base] section.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/report_words.h"
#include "driver/run.h"
#include "platform/console/console.h"
#include "platform/console/display.h"
#include "platform/files/lock_file.h"
#include "platform/files/sys.h"
#include "platform/files/temp_files.h"
#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "platform/run_guard.h"
#include "scenario/scenario.h"
#include "scenario/structure_table.h"
#include "writer/scenario_writer.h"

namespace {

// The fuzzer runs the real system: what it looks for is in the program, not in the calls.
platform::sys::RealSystem Files;

using Lines = std::vector<std::string>;

[[noreturn]] void Violation(const std::string& what) {
  std::fprintf(stderr, "\n*** property violated: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void Require(bool ok, const std::string& what) {
  if (!ok) Violation(what);
}

// --- The file side, on its own. ---

// A scenario as lines: CR, CR LF or LF ends a line, and a last line without a line end still
// counts. A Ctrl-Z ends the text only as the end-of-file mark, where nothing but Ctrl-Z, CR and
// LF follows it; anywhere else it is a character of its line.
Lines SplitInput(std::string_view bytes) {
  std::size_t tail = bytes.size();
  while (tail > 0 && (bytes[tail - 1] == '\x1a' || bytes[tail - 1] == '\r' || bytes[tail - 1] == '\n'))
    --tail;
  if (std::size_t z = bytes.find('\x1a', tail); z != std::string_view::npos) bytes = bytes.substr(0, z);
  Lines lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A written file must be lines that each end in CR LF and hold no line end of their own, and it
// must read back as those very lines (no Ctrl-Z in it may pass for the end-of-file mark).
Lines SplitOutput(std::string_view bytes) {
  Lines lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    Require(end != std::string_view::npos, "the written file does not end in CR LF");
    std::string_view line = bytes.substr(start, end - start);
    Require(line.find_first_of("\r\n") == std::string_view::npos, "a written line holds a CR or LF");
    lines.emplace_back(line);
    start = end + 2;
  }
  Require(SplitInput(bytes) == lines, "the written file does not read back as its lines");
  return lines;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool IsBannerLine(std::string_view line) { return StartsWith(line, "; !"); }

// The old section's header as the game finds a section: the line begins with "[Base]" in any
// case of its letters, whatever follows.
bool IsOldHeader(std::string_view line) {
  static constexpr std::string_view kWord = "[BASE]";
  if (line.size() < kWord.size()) return false;
  for (std::size_t k = 0; k < kWord.size(); ++k) {
    char c = line[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kWord[k]) return false;
  }
  return true;
}

// What a rewrite of `input` keeps: the lines before the old header without the banner lines, and
// the lines from the next header on.
struct Kept {
  Lines Before;
  Lines After;
};

Kept KeptLines(const Lines& input) {
  Kept kept;
  std::size_t i = 0;
  for (; i < input.size(); ++i) {
    if (IsBannerLine(input[i])) continue;
    if (IsOldHeader(input[i])) break;
    kept.Before.push_back(input[i]);
  }
  // The first read comes before any end test and gives an empty line in an empty file.
  if (input.empty()) kept.Before.emplace_back();
  if (i == input.size()) return kept;
  std::size_t next = i + 1;
  while (next < input.size() && !StartsWith(input[next], "[")) ++next;
  kept.After.assign(input.begin() + static_cast<std::ptrdiff_t>(next), input.end());
  return kept;
}

std::string Decimal(long long n) { return std::to_string(n); }

// The console every run draws on, as the driver makes one for a run.
platform::Console& FuzzConsole() {
  static platform::Console console;
  return console;
}

// The run of the input being checked: a new one for every rewrite.
std::unique_ptr<driver::Run> current = std::make_unique<driver::Run>(FuzzConsole(), Files);

// The file a rewrite of `input` must have written, given the rows it wrote from.
void CheckRewrite(const Lines& input, const Lines& out) {
  const Kept kept = KeptLines(input);
  const scenario::Scenario& scenario = current->Scenario;
  const scenario::RebuildOrder& order = scenario.Order;
  const long long count = order.Count();
  Require(order.Rows() == static_cast<std::int64_t>(scenario.Table.size() + scenario.Kept.size()),
          "the rebuild order has other rows than the table and the kept entries");

  Lines want = {
      "; !",
      "; ! This file has been processed by Fortix v1.00                 ",
      "; ! Fortix added " + Decimal(count) + " lines in the [Base] section",
      "; ! Get your copy of Fortix at: " FORTIX_HOMEPAGE,
      "; !",
  };
  want.insert(want.end(), kept.Before.begin(), kept.Before.end());
  want.push_back("[Base]");
  // Every marked row once, under its place, the last one written first.
  std::vector<int> placed(static_cast<std::size_t>(count), 0);
  for (std::int64_t row = 0; row < order.Rows(); ++row) {
    if (!order.Rebuild(row)) continue;
    const std::int64_t place = order.Place(row);
    Require(place >= 0 && place < count && ++placed[static_cast<std::size_t>(place)] == 1,
            "two rows share a place, or a place is out of range");
  }
  for (long long place = count; place-- > 0;) {
    const std::int64_t row = order.RowAt(place);
    Require(order.Place(row) == place, "the rows by place disagree with the places by row");
    std::string n = Decimal(place);
    if (n.size() < 3) n.insert(0, 3 - n.size(), '0');
    const auto structures = static_cast<std::int64_t>(scenario.Table.size());
    if (row < structures) {
      const scenario::StructureEntry& entry = scenario.Table[static_cast<std::size_t>(row)];
      want.push_back(n + "=" + entry.Code + "," + Decimal(scenario::CellToCoordinate(entry.Cell)));
    } else {
      const scenario::KeptEntry& k = scenario.Kept[static_cast<std::size_t>(row - structures)];
      want.push_back(n + "=" + k.Code + "," + k.Coordinate);
    }
  }
  want.push_back("Count=" + Decimal(count));
  want.emplace_back();
  want.insert(want.end(), kept.After.begin(), kept.After.end());

  // Left out, the banner must have brought the file near the game's limit.
  if (out.empty() || out[0] != want[0]) {
    std::size_t bytes = 0;
    for (const std::string& line : want) bytes += line.size() + 2;
    Require(bytes > 130000, "the banner is left out of a file of " +
                                Decimal(static_cast<long long>(bytes)) + " bytes with it");
    want.erase(want.begin(), want.begin() + 5);
  }
  for (std::size_t k = 0; k < want.size() && k < out.size(); ++k)
    Require(out[k] == want[k], "written line " + Decimal(static_cast<long long>(k) + 1) +
                                   " differs from what the input and the table give");
  Require(out.size() == want.size(), "the written file has " + Decimal(out.size()) +
                                         " lines, not " + Decimal(want.size()));
}

// The lines of a written file outside banner line 3 and the [Base] section it wrote.
Lines OutsideSection(const Lines& out) {
  Lines outside;
  std::size_t i = 0;
  for (; i < out.size(); ++i) {
    if (i >= 5 && out[i] == "[Base]") break;
    if (i != 2) outside.push_back(out[i]);
  }
  Require(i < out.size(), "a written file without its [Base] header");
  for (++i; i < out.size() && !StartsWith(out[i], "["); ++i) {
  }
  outside.insert(outside.end(), out.begin() + static_cast<std::ptrdiff_t>(i), out.end());
  return outside;
}

// --- The run. ---

// One folder for the whole process, removed at its exit.
struct Folder {
  std::string Path;
  std::string Scenario;
  std::string Backup;

  Folder() {
    const char* base = std::getenv("TMPDIR");
    Path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fortix-fuzz-XXXXXX";
    if (::mkdtemp(Path.data()) == nullptr) Violation("cannot make the temporary folder");
    Scenario = Path + "/scen.ini";
    Backup = Path + "/scen.bak";
  }
  ~Folder() {
    ::unlink(Scenario.c_str());
    ::unlink(Backup.c_str());
    ::rmdir(Path.c_str());
  }
};

const Folder& TheFolder() {
  static const Folder folder;
  return folder;
}

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) Violation("cannot read " + path);
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

void WriteWhole(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fclose(f) != 0)
    Violation("cannot write " + path);
}

// The names in the folder, so that a stray temporary or a lost file shows.
std::vector<std::string> FolderNames() {
  std::vector<std::string> names;
  DIR* dir = ::opendir(TheFolder().Path.c_str());
  if (dir == nullptr) Violation("cannot list the temporary folder");
  while (const dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

[[noreturn]] void UnexpectedEnd(const platform::RunEnded& end) {
  Violation("the run ended with code " + Decimal(end.ExitCode) + ": " + end.Report());
}

void Fresh() {
  current = std::make_unique<driver::Run>(FuzzConsole(), Files);
  // What the platform keeps for the whole program, as at start-up.
  platform::AbandonTemporaries(Files);
  platform::ReleaseLockFile(Files);
  FuzzConsole().Start();
  platform::SetScenarioPlace(platform::ScenarioPlace::Unknown);
  platform::SetScenarioNames("", "");
  FuzzConsole().UseDisplay(platform::MakeScriptedDisplay("\r"));
  driver::UseReportWords();
}

// One rewrite of `bytes` with Enter; returns what was written under the scenario's name.
// A run that the user would see end without changes (no [Structures] section, an empty list) is
// checked for that, and the writer is then run on its own over the same backup with an empty
// table, so that it sees every input.
std::string Rewrite(std::string_view bytes) {
  const Folder& folder = TheFolder();
  ::unlink(folder.Backup.c_str());
  Fresh();
  WriteWhole(folder.Scenario, bytes);
  // Ended as the program ends a run: its files settled.
  platform::RunGuard guard{platform::RunGuard::Handlers::Keep};
  const driver::RunEnd end = driver::RunToTheEnd(*current, guard, {folder.Scenario});
  if (!end.Report.empty())
    Violation("the run ended with code " + Decimal(end.ExitCode) + ": " + end.Report);
  const int exitCode = end.ExitCode;
  if (exitCode == 0) {
    Require(FolderNames() == std::vector<std::string>{"scen.bak", "scen.ini"},
            "a rewrite leaves other files than the backup and the scenario");
    Require(ReadWhole(folder.Backup) == bytes, "the backup is not the scenario as it was");
    return ReadWhole(folder.Scenario);
  }
  if (exitCode != 1) Violation("the run ended with code " + Decimal(exitCode));
  Require(FolderNames() == std::vector<std::string>{"scen.ini"},
          "a run without changes leaves other files than the scenario");
  Require(ReadWhole(folder.Scenario) == bytes, "a run without changes changed the scenario");

  Fresh();
  scenario::Scenario& scenario = current->Scenario;
  scenario.Name = folder.Scenario;
  scenario.BackupName = folder.Backup;
  if (::rename(folder.Scenario.c_str(), folder.Backup.c_str()) != 0)
    Violation("cannot move the scenario to its backup name");
  scenario.Backup.Bind(Files, folder.Backup);
  scenario.Output.Bind(Files, folder.Scenario);
  try {
    writer::WriteScenario(scenario, FORTIX_HOMEPAGE);
  } catch (const platform::RunEnded& end) {
    UnexpectedEnd(end);
  }
  Require(FolderNames() == std::vector<std::string>{"scen.bak", "scen.ini"},
          "the writer leaves other files than the backup and the scenario");
  Require(ReadWhole(folder.Backup) == bytes, "the writer changed the backup");
  return ReadWhole(folder.Scenario);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string first = Rewrite(input);
  const Lines firstLines = SplitOutput(first);
  CheckRewrite(SplitInput(input), firstLines);

  const std::string second = Rewrite(first);
  const Lines secondLines = SplitOutput(second);
  CheckRewrite(firstLines, secondLines);
  // Without a banner the lines outside the section are told apart by the check above alone.
  const auto banner = [](const Lines& out) { return !out.empty() && out[0] == "; !"; };
  if (banner(firstLines) && banner(secondLines))
    Require(OutsideSection(secondLines) == OutsideSection(firstLines),
            "a second rewrite changed lines outside banner line 3 and the [Base] section");
  return 0;
}
