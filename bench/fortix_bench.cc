// Hot paths of a run on generated scenarios of 1, 10 and 100 MB. The Stage benchmarks report the
// scenario's size over the stage's time as bytes_per_second: equal rates at every size mean the
// stage's cost grows linearly with the file.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/report_words.h"
#include "platform/console/console.h"
#include "platform/files/sys.h"
#include "platform/files/text_file.h"
#include "scenario/reading_passes.h"
#include "scenario/scenario.h"
#include "scenario/structure_table.h"
#include "scenario/text_helpers.h"
#include "screen/list_lines.h"
#include "screen/list_window.h"
#include "writer/scenario_writer.h"

namespace {

// Generated scenarios live in one temporary folder, removed when the program ends.
class Scenarios {
 public:
  Scenarios() {
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                          "/fortix-bench.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
  }
  ~Scenarios() {
    for (const auto& [mb, path] : files_) ::unlink(path.c_str());
    ::unlink(OutputName().c_str());
    ::rmdir(folder_.c_str());
  }

  // The scenario of `mb` MB, made on first use.
  const std::string& Get(int mb) {
    auto it = files_.find(mb);
    if (it != files_.end()) return it->second;
    std::string path = folder_ + "/scen" + std::to_string(mb) + ".bak";
    std::string command = std::string(MAKE_SCENARIO) + " " + std::to_string(mb) + "M " + path +
                          " 2>/dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
    return files_.emplace(mb, path).first->second;
  }

  std::string OutputName() const { return folder_ + "/scen.ini"; }

 private:
  std::string folder_;
  std::map<int, std::string> files_;
};

// The console the stages draw on, as the driver makes one for a run.
platform::Console& BenchConsole() {
  static platform::Console console;
  return console;
}

Scenarios& Files() {
  static Scenarios scenarios;
  return scenarios;
}

platform::System& RealSystem() {
  static platform::sys::RealSystem system;
  return system;
}

std::int64_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

// The scenario of the benchmark that runs: a new one for each.
std::unique_ptr<scenario::Scenario> current;
scenario::Scenario& Current() { return *current; }

// The progress row of the base pass, as the run shows it.
void ShowMatches(std::int64_t matches) {
  BenchConsole().PlaceCursor(1, BenchConsole().CursorRow());
  BenchConsole().WriteText("Found " + scenario::NumberToText(matches) +
                      " structure(s) already in the base section");
}

// A new scenario whose backup is the file of the benchmark's size, as the passes read it.
std::int64_t UseScenario(const benchmark::State& state) {
  const std::string& path = Files().Get(static_cast<int>(state.range(0)));
  BenchConsole().Start();
  driver::UseReportWords();
  current = std::make_unique<scenario::Scenario>();
  Current().BackupName = path;
  Current().Backup.Bind(RealSystem(), path);
  return FileSize(path);
}

// Table as the passes leave it: the player's side, the enemy structures and their marks.
void FillTable() {
  scenario::ReadPlayer(Current());
  scenario::ReadStructures(Current());
  scenario::ReadBase(Current(), ShowMatches);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// --- Line reading and fields. ---

void Stage_ReadLines(benchmark::State& state) {
  std::int64_t size = UseScenario(state);
  std::string line;
  for (auto _ : state) {
    platform::LineReader& in = Current().Backup;
    in.Open();
    std::int64_t lines = 0;
    while (!in.Eof()) {
      in.ReadLine(line);
      ++lines;
    }
    in.Close();
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(Stage_ReadLines)->Apply(Sizes);

// Structure lines as they stand in the generated files.
std::vector<std::string> SampleLines() {
  const std::string& path = Files().Get(1);
  platform::LineReader f;
  f.Bind(RealSystem(), path);
  f.Open();
  std::vector<std::string> lines;
  std::string line;
  bool inSection = false;
  while (!f.Eof()) {
    f.ReadLine(line);
    if (!line.empty() && line[0] == '[') inSection = line == "[Structures]";
    else if (inSection && !line.empty()) lines.push_back(line);
  }
  f.Close();
  return lines;
}

void ExtractField(benchmark::State& state) {
  std::vector<std::string> lines = SampleLines();
  for (auto _ : state)
    for (const std::string& line : lines) benchmark::DoNotOptimize(scenario::ExtractField(line, 5));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(ExtractField);

void FieldView(benchmark::State& state) {
  std::vector<std::string> lines = SampleLines();
  for (auto _ : state)
    for (const std::string& line : lines) benchmark::DoNotOptimize(scenario::FieldView(line, 5));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(FieldView);

void StructureFields(benchmark::State& state) {
  std::vector<std::string> lines = SampleLines();
  for (auto _ : state) {
    for (const std::string& line : lines) {
      benchmark::DoNotOptimize(scenario::EqualsUpper(scenario::FieldView(line, 2), "GOODGUY"));
      benchmark::DoNotOptimize(scenario::TextToInteger(scenario::FieldView(line, 5)));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(StructureFields);

// --- The three passes. ---

void Stage_ReadPlayer(benchmark::State& state) {
  std::int64_t size = UseScenario(state);
  for (auto _ : state) scenario::ReadPlayer(Current());
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(Stage_ReadPlayer)->Apply(Sizes);

void Stage_ReadStructures(benchmark::State& state) {
  std::int64_t size = UseScenario(state);
  for (auto _ : state) {
    // The player pass hands its table over once: each round gathers it anew, off the clock.
    state.PauseTiming();
    scenario::ReadPlayer(Current());
    state.ResumeTiming();
    scenario::ReadStructures(Current());
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["structures"] = static_cast<double>(scenario::StructureCount(Current().Table));
}
BENCHMARK(Stage_ReadStructures)->Apply(Sizes);

void Stage_ReadBase(benchmark::State& state) {
  std::int64_t size = UseScenario(state);
  scenario::ReadPlayer(Current());
  scenario::ReadStructures(Current());
  for (auto _ : state) scenario::ReadBase(Current(), ShowMatches);
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(Stage_ReadBase)->Apply(Sizes);

// The progress row of the base pass, rewritten in place as the count grows.
void ProgressLine(benchmark::State& state) {
  BenchConsole().Start();
  driver::UseReportWords();
  BenchConsole().WriteLine("Player is GoodGuy");
  std::int64_t matches = 0;
  for (auto _ : state) {
    ++matches;
    BenchConsole().PlaceCursor(1, BenchConsole().CursorRow());
    BenchConsole().WriteText("Found " + scenario::NumberToText(matches) +
                             " structure(s) already in the base section");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ProgressLine);

// --- List building. ---

void Stage_BuildList(benchmark::State& state) {
  std::int64_t size = UseScenario(state);
  FillTable();
  const std::int64_t count = scenario::StructureCount(Current().Table);
  screen::ListState list(Current().Table);
  for (auto _ : state) {
    screen::InitListWindow(list.Window, 9, 10,
                           "Owner   Cell [ X, Y]  Structure Name                Rebuild", 59);
    screen::PrepareLines(list, count);
    for (std::int64_t i = 1; i <= count; ++i) screen::AppendEntryLine(list, i);
    // The first page, as the key loop shows it at once.
    const screen::ListLine* line = list.Window.ListHead;
    for (int row = 0; line != nullptr && row < 10; ++row, line = line->Next)
      benchmark::DoNotOptimize(screen::TextOf(list, *line).data());
    screen::FreeLines(list);
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["lines"] = static_cast<double>(count);
}
BENCHMARK(Stage_BuildList)->Apply(Sizes);

// --- The writer, its flush to disk included. ---

void Stage_WriteScenario(benchmark::State& state) {
  std::int64_t size = UseScenario(state);
  FillTable();
  Current().Name = Files().OutputName();
  for (auto _ : state) {
    ::unlink(Current().Name.c_str());
    Current().Output.Bind(RealSystem(), Current().Name);
    writer::WriteScenario(Current(), FORTIX_HOMEPAGE);
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(Stage_WriteScenario)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
