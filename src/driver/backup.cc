#include "driver/backup.h"

#include "driver/command_line.h"
#include "platform/console/console.h"
#include "platform/console/shown_name.h"
#include "platform/files/lock_file.h"
#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "scenario/file_roles.h"

namespace driver {
namespace {

using platform::FileErrorKind;

int Refuse(platform::Console& console, const std::string& why) {
  console.WriteLine(why);
  return 1;
}

int RefuseInUse(platform::Console& console, const std::string& name) {
  return Refuse(console, InUseText(name));
}

// The lock file is there: another run holds the scenario, or one that was killed left it.
int RefuseLocked(platform::Console& console, const std::string& scenarioName,
                 const std::string& lockName) {
  const std::string lock = platform::ShownName(lockName);
  console.WriteLine(platform::ShownName(scenarioName) + " is locked: " + lock +
                    " exists; nothing has been changed.");
  console.WriteLine(
      "Another run of Fortix is working on it, or one that was killed left it behind.");
  console.WriteLine("If no run of Fortix is going on, delete " + lock + " and start again.");
  return 1;
}

// Where the file system refuses the lock, a lock file beside the scenario keeps other runs away.
Outcome TakeLockFile(platform::Console& console, platform::System& system,
                     const std::string& scenarioName) {
  const std::string lock = LockNameFor(scenarioName);
  const platform::FileError err = platform::TakeLockFile(system, lock);
  if (err.Is(FileErrorKind::Exists)) return RefuseLocked(console, scenarioName, lock);
  if (err) platform::RunTimeError(err, platform::FileOp::OpenWrite, lock);
  return std::nullopt;
}

// The scenario's folder and own name less its last four characters, whatever they are.
std::string Stem(std::string_view scenarioName) {
  const std::size_t start = platform::FileNameStart(scenarioName);
  const std::string_view own = scenarioName.substr(start);
  return std::string(scenarioName.substr(0, start)) +
         std::string(own.size() > 4 ? own.substr(0, own.size() - 4) : std::string_view{});
}

}  // namespace

std::string BackupNameFor(std::string_view scenarioName) { return Stem(scenarioName) + ".bak"; }

std::string LockNameFor(std::string_view scenarioName) { return Stem(scenarioName) + ".lock"; }

Outcome MakeBackup(Run& run) {
  platform::Console& console = run.Console;
  platform::System& system = run.System;
  const std::string& scenarioName = run.Scenario.Name;
  std::string& backupName = run.Scenario.BackupName;
  platform::LineReader& backup = run.Scenario.Backup;
  backup.Bind(system, scenarioName);
  backupName = BackupNameFor(scenarioName);
  // What a hang-up or a crash would move the files by: refused while nothing is touched.
  if (!scenario::NoteScenarioNames(run.Scenario))
    return Refuse(console,
                  platform::ShownName(scenarioName) + " cannot be rewritten: its name is too long");
  // Held first: while it is held, no other run can move it, so what the checks below see
  // stays true.
  if (const platform::FileError err = backup.File().Hold()) {
    if (err.Is(FileErrorKind::InUse)) return RefuseInUse(console, scenarioName);
    // Gone since it was found: another run has moved it meanwhile.
    if (err.Missing()) return Refuse(console, WhyNotOpened(system, scenarioName, err));
    platform::RunTimeError(err, platform::FileOp::OpenRead, scenarioName);
  }
  if (!backup.File().Locked()) {
    if (const Outcome end = TakeLockFile(console, system, scenarioName)) return end;
  }
  // Deleting "the older backup" would delete the scenario itself (scen.ini.bak, or another
  // spelling of the same file on a case-insensitive file system).
  if (backupName == scenarioName || platform::SameFile(system, scenarioName, backupName))
    return Refuse(console, platform::ShownName(scenarioName) + " cannot be rewritten: its backup " +
                               platform::ShownName(backupName) + " would be the scenario itself");
  // Found out now rather than after the whole list.
  if (platform::CheckRewritable(scenarioName))
    return Refuse(console,
                  platform::ShownName(scenarioName) +
                      " cannot be rewritten: its name is too long for a temporary file beside it");
  // An older backup that cannot be opened is not "no older backup": the rename would then find
  // the name taken.
  const platform::FileError olderError = OpenError(system, backupName);
  const bool folder = olderError.Is(FileErrorKind::IsFolder);
  const bool notAFile = olderError.Is(FileErrorKind::NotAFile);
  if (olderError.Is(FileErrorKind::Denied) || folder || notAFile) {
    return Refuse(
        console,
        platform::ShownName(backupName) + " exists and cannot be read (" +
            (folder     ? std::string("a folder")
             : notAFile ? std::string("a FIFO, a device or a socket")
                        : olderError.Text()) +
            "), so it cannot be replaced by the new backup; move it away or make it readable, "
            "then run Fortix again. Nothing has been changed");
  }
  if (olderError && !olderError.Missing())
    platform::RunTimeError(olderError, platform::FileOp::OpenRead, backupName);
  if (!olderError) {
    // The backup of a run that is still going on is that run's only copy of the scenario.
    platform::HeldFile older;
    older.Bind(system, backupName);
    const platform::FileError err = older.Hold();
    if (err.Is(FileErrorKind::InUse)) return RefuseInUse(console, backupName);
    if (!err) {
      older.Delete();
      older.Release();
    } else if (!err.Is(FileErrorKind::NotFound)) {  // gone meanwhile: nothing to delete
      platform::RunTimeError(err, platform::FileOp::OpenRead, backupName);
    }
  }
  backup.File().MoveScenario(backupName, platform::ScenarioPlace::InBackup);
  backup.Bind(system, backupName);
  run.Scenario.Output.Bind(system, scenarioName);
  return std::nullopt;
}

}  // namespace driver
