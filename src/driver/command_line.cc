#include "driver/command_line.h"

#include <cctype>

#include "driver/backup.h"
#include "driver/exits.h"
#include "platform/console/console.h"
#include "platform/console/display.h"
#include "platform/console/shown_name.h"
#include "platform/files/sys.h"
#include "platform/files/text_file.h"
#include "platform/shell.h"
#include "scenario/file_roles.h"

namespace driver {
namespace {

// The help, in the words of the user's shell where they differ: how to rename a file back, what
// ends a run from outside, and how exit codes are read.
std::string HelpText(platform::Shell shell) {
  const bool windows = shell == platform::Shell::Windows;
  std::string text =
      "Usage: fortix <ini-file>\n"
      "       fortix --check [--verbose] <ini-file>...\n"
      "       fortix --help | --version\n"
      "\n"
      "Completes the [Base] section of an Ironvale scenario: lists every structure that\n"
      "the player does not own and lets you mark the ones the game rebuilds (YES).\n"
      "\".ini\" (in any letter case) is added to a name that does not contain it:\n"
      "\"fortix scen\" opens scen.ini. To open a scenario named like an option,\n"
      "write ./--help.\n"
      "\n"
      "Keys:\n"
      "  Space       switch the current structure between YES and NO\n"
      "  -, +        give a YES line a place earlier or later in the rebuild order\n"
      "              (the number after YES: 000 is rebuilt first)\n"
      "  Up, Down    move one line\n"
      "  PgUp, PgDn  move nine lines\n"
      "  Home, End   go to the first or the last line\n"
      "  Enter       write the scenario\n"
      "  Esc         leave without changes\n"
      "  Ctrl-C      stop at once, changing nothing (exit code 255)\n"
      "\n"
      "Files, for a scenario scen.ini:\n"
      "  scen.ini is renamed to scen.bak first; an older scen.bak waits aside as\n"
      "  scen.bak.fortix-older, and is deleted once the new scen.ini is in place.\n"
      "  Enter writes a new scen.ini, and scen.bak keeps the scenario as it was.\n"
      "  Every other end puts both back as they were: Esc, Ctrl-C, ";
  text += windows ? "closing the\n"
                    "  console, a crash, a failure. A run killed outright (Task Manager, a\n"
                    "  power cut) may leave the scenario as scen.bak; the next run says so.\n"
                    "  To use it again: ren scen.bak scen.ini\n"
                  : "a signal, a\n"
                    "  crash, a failure. A run killed outright (kill -9, a power cut) may\n"
                    "  leave the scenario as scen.bak; the next run says so. To use it again:\n"
                    "  mv scen.bak scen.ini\n";
  text += "\n";
  text += windows ? "Exit codes (%ERRORLEVEL%): 0 rewritten, 1 nothing written, 255 Ctrl-C or\n"
                    "Ctrl-Break, 129 the console was closed, any other a failed file or screen\n"
                    "operation or a crash (see README.txt).\n"
                  : "Exit codes: 0 rewritten, 1 nothing written, 255 Ctrl-C, 128 + n stopped by\n"
                    "signal n, any other a failed file or screen operation (see fortix(1)).\n";
  text +=
      "\n"
      "Checking, for one scenario or a whole campaign:\n"
      "  --check reports, file by file, what the game will make of each [Base]\n"
      "  section: one line per problem (file, line, key, error or warning), and\n"
      "  touches no file. --verbose also lists the entries in rebuild order.\n"
      "  Exit code 0 all clean, 1 problems found, or the error number of the first\n"
      "  file that could not be read.\n"
      "\n"
      "Options:\n";
  text += windows ? "  -h, --help, /?  show this help and exit\n"
                    "  -V, --version   show the version and the build settings and exit\n"
                  : "  -h, --help     show this help and exit\n"
                    "  -V, --version  show the version and the build settings and exit\n";
  return text;
}

}  // namespace

std::optional<std::string> InformationRequested(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) return std::nullopt;
  const std::string& flag = arguments[0];
  const platform::Shell shell = platform::UsersShell();
  // "/?" is how Windows programs are asked; elsewhere it is a name like any other.
  if (flag == "--help" || flag == "-h" || (shell == platform::Shell::Windows && flag == "/?"))
    return HelpText(shell);
  if (flag == "--version" || flag == "-V") {
    return std::string("Fortix v" FORTIX_VERSION "\nHome page: ") + HomePage +
           "\nTerminal back end: " + platform::TerminalBackEndName() + "\n";
  }
  return std::nullopt;
}

Outcome ReadCommandLine(Run& run, const std::vector<std::string>& arguments) {
  platform::Console& console = run.Console;
  console.ClearWindow();
  ShowBanner(console);
  if (arguments.size() != 1) {
    ShowUsage(console);
    return 1;
  }
  std::string& name = run.Scenario.Name;
  name = ScenarioNameFor(arguments[0]);
  if (const platform::FileError err = OpenError(run.System, name))
    return SayWhyNotOpened(console, run.System, name, err);
  // Where names match in any case, the scenario, its backup and the messages keep the case the
  // file is stored with: "fortix map" on MAP.INI leaves MAP.INI and MAP.bak.
  name = platform::sys::StoredName(name);
  // A name too long to note is refused by MakeBackup, before anything is touched.
  static_cast<void>(scenario::NoteScenarioNames(run.Scenario));
  return std::nullopt;
}

int SayWhyNotOpened(platform::Console& console, platform::System& system, const std::string& name,
                    const platform::FileError& err) {
  const std::string shown = platform::ShownName(name);
  const auto say = [&console](const std::string& why) {
    console.WriteLine(why);
    return 1;
  };
  const auto folder = [&] { return say(shown + " is a folder, not a scenario"); };
  const auto notAFile = [&] {
    return say(shown + " is a FIFO, a device or a socket, not a scenario");
  };
  if (err.Missing()) {
    // While another run shows its list, the scenario is that run's backup.
    if (HeldByAnother(system, BackupNameFor(name))) return say(InUseText(name));
    say(shown + " does not exist");
    // A run that was stopped outright leaves the scenario under another name.
    for (const std::string& line : LeftByAStoppedRun(system, name)) say(line);
    return 1;
  }
  if (err.Is(platform::FileErrorKind::IsFolder)) return folder();
  if (err.Is(platform::FileErrorKind::NotAFile)) return notAFile();
  // Windows refuses to open a folder as a file ("access denied"): what the name is tells.
  platform::FileStatus status;
  if (system.StatusOf(name.c_str(), status) == 0 &&
      status.Kind != platform::FileKind::Regular)
    return status.Kind == platform::FileKind::Folder ? folder() : notAFile();
  return say(shown + " cannot be read: " + err.Text());
}

std::string InUseText(const std::string& name) {
  return platform::ShownName(name) +
         " is in use by another program or another run of Fortix; nothing has been changed";
}

bool HeldByAnother(platform::System& system, const std::string& name) {
  platform::HeldFile file;
  file.Bind(system, name);
  const platform::FileError err = file.Hold();
  file.Release();
  return err.Is(platform::FileErrorKind::InUse);
}

std::string ScenarioNameFor(std::string_view argument) {
  // The name is used whole: cutting a long path could name another file. Spelled as the system
  // opens it, or "scen.ini." would have the backup "scen..bak" beside scen.ini.
  std::string name = platform::NormalizedName(argument);
  // In any letter case: the game's own scenarios have upper-case names.
  std::string own = name.substr(platform::FileNameStart(name));
  for (char& c : own) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (own.find(".ini") == std::string::npos) name += ".ini";
  return name;
}

platform::FileError OpenError(platform::System& system, std::string_view name) {
  platform::LineReader file;
  file.Bind(system, name);
  if (const platform::FileError err = file.TryOpen()) return err;
  // Opened is there: a close that fails says nothing about the file.
  file.TryClose();
  return {};
}

}  // namespace driver
