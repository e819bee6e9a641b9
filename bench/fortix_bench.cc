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
#include "scenario/reading_pass.h"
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

// Table and rows as the pass leaves them: the player's side, the enemy structures, their marks
// and their order.
void FillTable() { scenario::ReadScenario(Current()); }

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

// --- The reading pass. ---

void Stage_ReadScenario(benchmark::State& state) {
  std::int64_t size = UseScenario(state);
  for (auto _ : state) scenario::ReadScenario(Current());
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["structures"] = static_cast<double>(scenario::StructureCount(Current().Table));
}
BENCHMARK(Stage_ReadScenario)->Apply(Sizes);

// The progress row of the base pass, written at the end of the pass.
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
  scenario::Scenario& scenario = Current();
  std::vector<std::uint8_t> marked;
  for (std::int64_t row = 0; row < scenario.Order.Rows(); ++row)
    marked.push_back(scenario.Order.Rebuild(row));
  screen::ListState list(scenario);
  for (auto _ : state) {
    // The rows numbered, as the pass ends, and the list set up with its first page, as the key
    // loop shows it at once.
    scenario.Order.Start(marked);
    screen::InitListWindow(list.Window, 9, 10,
                           "Owner   Cell [ X, Y]  Structure Name                Rebuild", 59);
    list.Window.Height = 13;
    list.PageTop = list.CurrentLine = 0;
    list.Rewritten.assign(static_cast<std::size_t>(list.Rows()), false);
    BenchConsole().SetTextWindow(10, 13, 70, 22);
    screen::PaintPage(BenchConsole(), list);
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["lines"] = static_cast<double>(list.Rows());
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
