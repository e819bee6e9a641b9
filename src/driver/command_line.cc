#include "driver/command_line.h"

#include "driver/exits.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/run_end.h"
#include "platform/text_file.h"
#include "scenario/file_roles.h"

namespace driver {
namespace {

const char* const HelpText =
    "Usage: fortix <ini-file>\n"
    "       fortix --check [--verbose] <ini-file>...\n"
    "       fortix --help | --version\n"
    "\n"
    "Completes the [Base] section of an Ironvale scenario: lists every structure that\n"
    "the player does not own and lets you mark the ones the game rebuilds (YES).\n"
    "\".ini\" is added to a name that does not contain it: \"fortix scen\" opens\n"
    "scen.ini. To open a scenario named like an option, write ./--help.\n"
    "\n"
    "Keys:\n"
    "  Space       switch the current structure between YES and NO\n"
    "  Up, Down    move one line\n"
    "  PgUp, PgDn  move nine lines\n"
    "  Enter       write the scenario\n"
    "  Esc         leave without changes\n"
    "  Ctrl-C      stop at once (exit code 255)\n"
    "\n"
    "Files, for a scenario scen.ini:\n"
    "  scen.ini is renamed to scen.bak first; an older scen.bak is deleted.\n"
    "  Enter writes a new scen.ini, and scen.bak keeps the scenario as it was.\n"
    "  Esc puts scen.bak back as scen.ini, unchanged.\n"
    "  Ctrl-C, a signal or a failure after the rename leave the scenario as\n"
    "  scen.bak, and the message says so. To use it again: mv scen.bak scen.ini\n"
    "\n"
    "Exit codes: 0 rewritten, 1 nothing written, 255 Ctrl-C, 128 + n stopped by\n"
    "signal n, any other a failed file or screen operation (see fortix(1)).\n"
    "\n"
    "Checking, for one scenario or a whole campaign:\n"
    "  --check reports, file by file, what the game will make of each [Base]\n"
    "  section: one line per problem (file, line, key, error or warning), and\n"
    "  touches no file. --verbose also lists the entries in rebuild order.\n"
    "  Exit code 0 all clean, 1 problems found, or the error number of the first\n"
    "  file that could not be read.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and the build settings and exit\n";

}  // namespace

std::optional<std::string> InformationRequested(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) return std::nullopt;
  const std::string& flag = arguments[0];
  if (flag == "--help" || flag == "-h") return HelpText;
  if (flag == "--version" || flag == "-V") {
    return std::string("Fortix v1.00\nHome page: ") + HomePage + "\nTerminal back end: " +
           platform::TerminalBackEndName() + "\n";
  }
  return std::nullopt;
}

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
