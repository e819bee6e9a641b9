#include "driver/run.h"

#include <algorithm>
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
  if (read.Matches > 0) ShowBaseMatches(console, read.Matches);

  if (!screen::ShowSelectionScreen(console, run.List)) return LeaveUnchanged(run);
  RestoreScreen(console);
  console.WriteLine("Updating....");
  console.WriteLine();
  writer::WriteScenario(scenario, HomePage);
  console.WriteLine("Changes have been written to the ini-file.");
  if (std::optional<std::string> notice = check::GameLimitNotice(run.System, scenario.Name))
    console.WriteLine(*notice);
  console.WriteLine("A backup can be found as a .BAK file");
  console.WriteLine();
  ShowFarewell(console);
  return 0;
}

int RunProgram(int argc, char** argv, platform::System& system) {
  return RunProgram(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), system);
}

int RunProgram(const std::vector<std::string>& arguments, platform::System& system) {
  UseReportWords();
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
  platform::Console console;
  console.StartPlatform(true);
  Run run{console, system};
  int exitCode = 0;
  std::string report;
  try {
    exitCode = RunSequence(run, arguments);
  } catch (const platform::RunEnded& end) {
    exitCode = end.ExitCode;
    report = end.Report();
  } catch (const std::bad_alloc&) {
    try {
      platform::RunTimeError(platform::FileError::OutOfMemory(), platform::FileOp::Read,
                             run.Scenario.Backup.Name());
    } catch (const platform::RunEnded& end) {
      exitCode = end.ExitCode;
      report = end.Report();
    }
  }
  try {
    console.StopPlatform(system, !report.empty());
  } catch (const platform::RunEnded& end) {
    exitCode = end.ExitCode;
    report = end.Report();
  }
  // Its temporary is gone with the others; only the file itself is still open.
  run.Scenario.Output.Discard();
  // After the terminal is restored, so the report stays readable.
  platform::WriteReport(report);
  platform::FinishPlatform();
  return exitCode;
}

}  // namespace driver
