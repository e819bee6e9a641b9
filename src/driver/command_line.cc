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
  scenario::ScenarioName = ScenarioNameFor(arguments[0]);
  if (!FileExists(scenario::ScenarioName)) {
    platform::WriteLine(scenario::ScenarioName + " does not exist");
    platform::EndRun(1);
  }
  scenario::NoteScenarioNames();
}

std::string ScenarioNameFor(std::string_view argument) {
  // The name is used whole: cutting a long path could name another file.
  std::string name(argument);
  if (argument.substr(platform::FileNameStart(argument)).find(".ini") == std::string_view::npos)
    name += ".ini";
  return name;
}

bool FileExists(std::string_view name) {
  platform::TextFile file;
  platform::Assign(file, name);
  if (platform::TryReset(file) != 0) return false;
  return platform::TryClose(file) == 0;
}

}  // namespace driver
