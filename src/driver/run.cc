#include "driver/run.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "check/check_command.h"
#include "driver/backup.h"
#include "driver/command_line.h"
#include "driver/exits.h"
#include "driver/report_words.h"
#include "driver/size_notices.h"
#include "platform/console/console.h"
#include "platform/console/display.h"
#include "platform/console/transcript.h"
#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "platform/wildcards.h"
#include "scenario/file_roles.h"
#include "scenario/reading_pass.h"
#include "scenario/text_helpers.h"
#include "screen/glyphs.h"
#include "screen/selection_screen.h"
#include "writer/scenario_writer.h"

namespace driver {
namespace {

// "Found N structure(s) already in the base section" from column 1 of the current row, with no
// line end: the list is drawn over the screen next.
void ShowBaseMatches(platform::Console& console, std::int64_t matches) {
  static constexpr std::string_view Prefix = "Found ";
  static constexpr std::string_view Suffix = " structure(s) already in the base section";
  char text[Prefix.size() + 20 + Suffix.size()];
  char* end = std::copy(Prefix.begin(), Prefix.end(), text);
  end = std::to_chars(end, end + 20, matches).ptr;
  end = std::copy(Suffix.begin(), Suffix.end(), end);
  console.PlaceCursor(1, console.CursorRow());
  console.WriteText(std::string_view(text, static_cast<std::size_t>(end - text)));
}

// The room the report's strings get before anything can run out of memory: the words of a run
// that did, when not even the room set aside was enough to name the file, take no more.
constexpr std::size_t ReportRoom = 256;

// Memory ran out: the run-time error for it, on the file the run was at, into `what`. Before the
// scenario is named, the name is the argument's, and nothing has been touched yet.
int OutOfMemory(const Run& run, const std::vector<std::string>& arguments, std::string& what) {
  try {
    std::string name = run.Scenario.Backup.Name();
    if (name.empty()) name = run.Scenario.Name;
    if (name.empty() && arguments.size() == 1) name = ScenarioNameFor(arguments[0]);
    if (platform::CurrentScenarioPlace() == platform::ScenarioPlace::Unknown && !name.empty() &&
        platform::SetScenarioNames(name, ""))
      platform::SetScenarioPlace(platform::ScenarioPlace::Untouched);
    platform::RunTimeError(platform::FileError::OutOfMemory(), platform::FileOp::Read, name);
  } catch (const platform::RunEnded& ended) {
    what = ended.What;
    return ended.ExitCode;
  } catch (const std::bad_alloc&) {
    what.assign(OutOfMemoryLine);
  }
  return platform::ErrorNumber(ENOMEM, platform::FileOp::Read);
}

}  // namespace

int RunSequence(Run& run, const std::vector<std::string>& arguments) {
  platform::Console& console = run.Console;
  // Before anything is printed, so that the banner's credits line already ends in the logo.
  screen::LoadFrameGlyphs(console);
  screen::LoadLogoGlyphs(console);
  screen::LoadMarkGlyphs(console);
  run.List.Window.Height = 13;
  if (const Outcome end = ReadCommandLine(run, arguments)) return *end;
  // A terminal too small for the list finds out here, while every file is still as it was and
  // leaving costs nothing; once the scenario is moved, only Esc in the list puts it back.
  if (!console.WaitForUsableScreen()) return LeaveUntouched(console);
  if (const Outcome end = MakeBackup(run)) return *end;

  scenario::Scenario& scenario = run.Scenario;
  const scenario::ScenarioRead read = scenario::ReadScenario(scenario);
  console.WriteLine("Player is " + read.Player);
  if (!read.StructuresFound) {
    console.WriteLine("[Structures] section not found in ini-file");
    // Nothing is left to do with the scenario, so it goes back under its own name.
    scenario::MoveBackupBack(scenario, "while it was read");
    return 1;
  }
  console.WriteLine("Found " + scenario::NumberToText(scenario::StructureCount(scenario.Table)) +
                    " structure(s) not owned by " + scenario.Player);
  const std::int64_t matches = read.Matches;
  if (matches > 0) ShowBaseMatches(console, matches);
  RewritePlan plan = PlanRewrite(scenario, HomePage);
  std::vector<std::string> notes = LinesBeforeList(scenario, plan);
  // Above the list's frame there is room for two rows, one of them the matches' when shown,
  // which end without a line end. What the rewrite would give goes last, so it is kept.
  if (!notes.empty() && matches > 0) {
    console.WriteLine();
    if (notes.size() > 1) notes.erase(notes.begin());
  }
  for (const std::string& line : notes) console.WriteLine(line);

  if (!screen::ShowSelectionScreen(console, run.List)) return LeaveUnchanged(run);
  RestoreScreen(console);
  console.WriteLine("Updating....");
  console.WriteLine();
  RenewPlan(plan, scenario, HomePage);
  const std::int64_t written = writer::WriteScenario(scenario, HomePage, plan.Banner);
  console.WriteLine("Changes have been written to the ini-file.");
  for (const std::string& line : LinesAfterEnter(plan, written)) console.WriteLine(line);
  console.WriteLine("A backup can be found as a .BAK file");
  console.WriteLine();
  ShowFarewell(console);
  return 0;
}

int RunProgram(int argc, char** argv, platform::System& system) {
  // Before the arguments take any memory.
  UseReportWords();
  platform::ReserveReportRoom();
  std::vector<std::string> arguments;
  try {
    arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  } catch (const std::bad_alloc&) {
    platform::WriteReport(OutOfMemoryLine);  // nothing has been looked at yet
    return platform::ErrorNumber(ENOMEM, platform::FileOp::Read);
  }
  return RunProgram(arguments, system);
}

RunEnd RunToTheEnd(Run& run, platform::RunGuard& guard, const std::vector<std::string>& arguments) {
  RunEnd end;
  // Room made before anything can run out of memory, for the report of that.
  std::string what;
  what.reserve(ReportRoom);
  end.Report.reserve(ReportRoom);
  try {
    try {
      end.ExitCode = RunSequence(run, arguments);
    } catch (const platform::RunEnded& ended) {
      end.ExitCode = ended.ExitCode;
      what = ended.What;
    }
  } catch (const std::bad_alloc&) {
    // The room the guard set aside is free again now.
    end.ExitCode = OutOfMemory(run, arguments, what);
  }
  try {
    std::optional<platform::RunEnded> failed = guard.Settle(run.System);
    if (failed && what.empty()) {
      end.ExitCode = failed->ExitCode;
      what = failed->What;
    }
    if (!what.empty()) {
      const std::string where = platform::ScenarioWhereabouts();
      end.Report.assign(what).append(where).append(where.empty() ? "" : "\n");
    }
  } catch (const std::bad_alloc&) {
    // The files are settled all the same; the report says what it can.
    end.Report.assign(what.empty() ? OutOfMemoryLine : what.c_str());
    if (what.empty()) end.ExitCode = platform::ErrorNumber(ENOMEM, platform::FileOp::Read);
  }
  return end;
}

int RunProgram(const std::vector<std::string>& arguments, platform::System& system) {
  UseReportWords();
  platform::ReserveReportRoom();
  // Read-only: neither the terminal nor any file's place or lock is touched.
  if (std::optional<check::CheckRequest> request = check::CheckRequested(arguments)) {
    std::vector<std::string> files;
    for (const std::string& name : request->Files)
      for (const std::string& file : platform::ExpandWildcards(ScenarioNameFor(name)))
        files.push_back(file);
    request->Files = std::move(files);
    return check::RunCheck(*request, system);
  }
  // Before the platform starts: the text is printed as it is, the terminal is never taken
  // over, and no file is looked at.
  if (std::optional<std::string> text = InformationRequested(arguments)) {
    try {
      platform::WriteStandardOutput(*text);
    } catch (const platform::RunEnded& end) {
      platform::WriteReport(end.Report());
      return end.ExitCode;
    }
    return 0;
  }
  // Before the console, so that the terminal back end finds the handlers in place; gone after
  // the report.
  platform::RunGuard guard;
  platform::Console console;
  console.StartPlatform(true);
  Run run{console, system};
  RunEnd end = RunToTheEnd(run, guard, arguments);
  try {
    console.StopPlatform(!end.Report.empty());
  } catch (const platform::RunEnded& stopped) {
    end = {stopped.ExitCode, stopped.Report()};
  }
  // Its temporary is gone with the others; only the file itself is still open.
  run.Scenario.Output.Discard();
  // After the terminal is restored, so the report stays readable.
  platform::WriteReport(end.Report);
  return end.ExitCode;
}

}  // namespace driver
