#include "driver/run.h"

#include <new>
#include <optional>
#include <utility>

#include "check/check_command.h"
#include "driver/backup.h"
#include "driver/command_line.h"
#include "driver/exits.h"
#include "platform/console/console.h"
#include "platform/console/display.h"
#include "platform/console/transcript.h"
#include "platform/files/lock_file.h"
#include "platform/files/temp_files.h"
#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "platform/wildcards.h"
#include "scenario/file_roles.h"
#include "scenario/reading_passes.h"
#include "screen/glyphs.h"
#include "screen/list_lines.h"
#include "screen/list_window.h"
#include "screen/selection_screen.h"
#include "writer/scenario_writer.h"

namespace driver {

void RunSequence(const std::vector<std::string>& arguments, platform::System& system) {
  // Before anything is printed, so that the banner's credits line already ends in the logo.
  screen::LoadFrameGlyphs();
  screen::LoadLogoGlyphs();
  screen::LoadMarkGlyphs();
  screen::ListWindow.Height = 13;
  ReadCommandLine(arguments, system);
  // A terminal too small for the list finds out here, while every file is still as it was and
  // leaving costs nothing; once the scenario is moved, only Esc in the list puts it back.
  if (!platform::WaitForUsableScreen()) LeaveUntouched();
  MakeBackup(system);
  scenario::ReadPlayer();
  scenario::ReadStructures();
  scenario::ReadBase();
  if (!screen::ShowSelectionScreen()) LeaveUnchanged();
  RestoreScreen();
  writer::WriteScenario(HomePage);
  ShowFarewell();
}

void ResetProgramState(platform::System& system) {
  platform::AbandonTemporaries(system);
  try {
    platform::ReleaseLockFile(system);
  } catch (const platform::RunEnded&) {
  }
  platform::StartConsole();
  platform::SetScenarioPlace(platform::ScenarioPlace::Unknown);
  platform::SetScenarioNames("", "");
  scenario::ResetScenarioState();
  scenario::InFile.Release();
  scenario::ScenarioName.clear();
  scenario::BackupName.clear();
  scenario::OutFile.Discard();
  screen::FreeLines();
  screen::ListWindow = screen::ListWindowState{};
}

int RunProgram(int argc, char** argv, platform::System& system) {
  return RunProgram(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), system);
}

int RunProgram(const std::vector<std::string>& arguments, platform::System& system) {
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
  platform::StartPlatform(true);
  int exitCode = 0;
  std::string report;
  try {
    RunSequence(arguments, system);
  } catch (const platform::RunEnded& end) {
    exitCode = end.ExitCode;
    report = end.Report();
  } catch (const std::bad_alloc&) {
    try {
      platform::RunTimeError(platform::FileError::OutOfMemory(), platform::FileOp::Read,
                             scenario::InFile.Name());
    } catch (const platform::RunEnded& end) {
      exitCode = end.ExitCode;
      report = end.Report();
    }
  }
  try {
    platform::StopPlatform(system, !report.empty());
  } catch (const platform::RunEnded& end) {
    exitCode = end.ExitCode;
    report = end.Report();
  }
  // Its temporary is gone with the others; only the file itself is still open.
  scenario::OutFile.Discard();
  // After the terminal is restored, so the report stays readable.
  platform::WriteReport(report);
  platform::FinishPlatform();
  return exitCode;
}

}  // namespace driver
