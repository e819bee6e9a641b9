/*
 * Turns a --check command line into a list of files, checks them one after another and prints a
 * report for each. CheckRequested parses the arguments; RunCheck loops over the names, and
 * CheckOne opens one file, reads it into a view, closes it and formats the findings. A failed read
 * travels as a RunEnded exception to RunCheck, which counts it, reports it and goes on to the next
 * name, while a failed write of a report ends the whole run. The exit code is gathered along the
 * way.
 */
#include "check/check_command.h"

#include <new>

#include "check/scenario_check.h"
#include "check/scenario_view.h"
#include "platform/console/shown_name.h"
#include "platform/console/transcript.h"
#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "scenario/text_helpers.h"

namespace check {
namespace {

using scenario::NumberToText;

const char* const CheckUsage = "Usage: fortix --check [--verbose] <ini-file>...\n";

// Names and the scenario's own bytes (codes, values) reach the terminal only with their control
// characters escaped: a hostile file must not drive it.
using platform::ShownName;

std::string Counted(std::int64_t n, std::string_view one, std::string_view many) {
  return NumberToText(n) + " " + std::string(n == 1 ? one : many);
}

// The report for one scenario; ends the run (platform::RunEnded) when it cannot be read.
std::string CheckOne(platform::System& system, const std::string& name, bool verbose,
                     bool& problems) {
  platform::LineReader file;
  file.Bind(system, name);
  if (const platform::FileError error = file.TryOpen())
    platform::RunTimeError(error, platform::FileOp::OpenRead, name);
  ScenarioView view;
  // A failed read still closes the file on its way out. The outcome of TryClose is not looked at,
  // so the first failure is the one that reaches the caller.
  try {
    view = ReadScenarioView(file);
  } catch (...) {
    file.TryClose();
    throw;
  }
  file.Close();

  const CheckResult result = CheckScenario(view);
  const std::string shown = ShownName(name);
  std::string report;
  std::int64_t errors = 0, warnings = 0;
  for (const Finding& f : result.Findings) {
    const bool error = f.Kind == FindingKind::Error;
    (error ? errors : warnings) += 1;
    report += shown + (f.Line != 0 ? ":" + NumberToText(f.Line) : std::string()) + ": " +
              (error ? "error: " : "warning: ");
    if (!f.Key.empty()) report += ShownName(f.Key) + ": ";
    report += ShownName(f.Text) + "\n";
    if (!f.Advice.empty()) report += "  " + ShownName(f.Advice) + "\n";
  }
  if (verbose && result.HasBase) {
    report += shown + ": [Base] in rebuild order, " + Counted(result.Count, "entry", "entries") +
              (result.RebuildOrder.empty() ? "\n" : ":\n");
    for (const std::string& line : result.RebuildOrder) report += "  " + ShownName(line) + "\n";
  }
  // Warnings count as problems too, so a single warning is enough for exit code 1 in RunCheck.
  problems = errors + warnings != 0;
  report += shown + ": ";
  if (!result.HasBase)
    report += problems ? "no [Base] section; " : "no [Base] section: nothing to check";
  if (problems) {
    if (errors != 0) report += Counted(errors, "error", "errors");
    if (errors != 0 && warnings != 0) report += ", ";
    if (warnings != 0) report += Counted(warnings, "warning", "warnings");
  } else if (result.HasBase) {
    report += "no problems found";
  }
  return report + "\n";
}

// The run-time error report of a file that could not be read, and its number.
platform::RunEnded ReadFailure(const std::string& name, const platform::FileError& error) {
  // RunTimeError reports by throwing, so it is called here just to catch what it throws and hand
  // it back as a value, which RunCheck can then throw to its own handler.
  try {
    platform::RunTimeError(error, platform::FileOp::Read, name);
  } catch (const platform::RunEnded& end) {
    return end;
  }
  return {};
}

}  // namespace

std::optional<CheckRequest> CheckRequested(const std::vector<std::string>& arguments) {
  CheckRequest request;
  bool check = false;
  std::size_t i = 0;
  for (; i < arguments.size(); ++i) {
    if (arguments[i] == "--check") {
      check = true;
    } else if (arguments[i] == "--verbose") {
      request.Verbose = true;
    } else {
      // "--" is skipped only after --check: "--check -- --verbose" checks a file called --verbose,
      // while "-- --check" is no check request at all.
      if (arguments[i] == "--" && check) ++i;
      break;
    }
  }
  if (!check) return std::nullopt;
  request.Files.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
  return request;
}

int RunCheck(const CheckRequest& request, platform::System& system) {
  if (request.Files.empty()) {
    platform::WriteReport(CheckUsage);
    return 1;
  }
  int exitCode = 0;
  std::int64_t clean = 0, withProblems = 0, unreadable = 0;
  for (const std::string& name : request.Files) {
    bool problems = false;
    std::string report;
    try {
      // Two nested blocks, because an exception thrown from a handler is not caught by the other
      // handlers of the same try. Out of memory becomes a RunEnded in the inner one, and the outer
      // one treats it like other failed reads.
      try {
        report = CheckOne(system, name, request.Verbose, problems);
      } catch (const std::bad_alloc&) {
        throw ReadFailure(name, platform::FileError::OutOfMemory());
      }
    } catch (const platform::RunEnded& end) {
      ++unreadable;
      // A failed read replaces 0, or the 1 of an earlier problem, but not the number of an earlier
      // failed read.
      if (exitCode == 0 || exitCode == 1) exitCode = end.ExitCode;
      platform::WriteReport(end.Report());
      continue;
    }
    (problems ? withProblems : clean) += 1;
    if (problems && exitCode == 0) exitCode = 1;
    try {
      platform::WriteStandardOutputText(report);
    } catch (const platform::RunEnded& end) {
      // Nowhere left to report to: the run ends here.
      platform::WriteReport(end.Report());
      return end.ExitCode;
    }
  }
  if (request.Files.size() > 1) {
    std::string summary =
        Counted(static_cast<std::int64_t>(request.Files.size()), "file", "files") +
        " checked: " + NumberToText(clean) + " clean, " + NumberToText(withProblems) +
        " with problems";
    if (unreadable != 0) summary += ", " + NumberToText(unreadable) + " not readable";
    try {
      platform::WriteStandardOutputText(summary + "\n");
    } catch (const platform::RunEnded& end) {
      platform::WriteReport(end.Report());
      return end.ExitCode;
    }
  }
  return exitCode;
}

}  // namespace check
