#include "driver/command_line.h"

#include "driver/exits.h"
#include "platform/console.h"
#include "platform/run_end.h"
#include "platform/text_file.h"
#include "scenario/file_roles.h"

namespace driver {

void ReadCommandLine(const std::vector<std::string>& arguments) {
  platform::ClearWindow();
  ShowBanner();
  if (arguments.size() != 1) {
    ShowUsage();
    platform::EndRun(1);
  }
  // The name is used whole: cutting a long path could name another file.
  const std::string& argument = arguments[0];
  scenario::ScenarioName =
      argument.find(".ini") != std::string::npos ? argument : argument + ".ini";
  if (!FileExists(scenario::ScenarioName)) {
    platform::WriteLine(scenario::ScenarioName + " does not exist");
    platform::EndRun(1);
  }
  scenario::NoteScenarioUntouched();
}

bool FileExists(std::string_view name) {
  platform::TextFile file;
  platform::Assign(file, name);
  if (platform::TryReset(file) != 0) return false;
  return platform::TryClose(file) == 0;
}

}  // namespace driver
