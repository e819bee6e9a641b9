#include "driver/backup.h"

#include <cerrno>

#include "driver/command_line.h"
#include "platform/console/console.h"
#include "platform/console/shown_name.h"
#include "platform/files/lock_file.h"
#include "platform/files/temp_files.h"
#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "scenario/file_roles.h"

namespace driver {
namespace {

using platform::FileErrorKind;
using platform::ShownName;

int Refuse(platform::Console& console, const std::string& why) {
  console.WriteLine(why);
  return 1;
}

int RefuseInUse(platform::Console& console, const std::string& name) {
  return Refuse(console, InUseText(name));
}

// Something stands under the name now. Only a description rests on it: a look-up that fails
// is taken for nothing there.
bool Present(platform::System& system, const std::string& name) {
  platform::FileStatus status;
  return system.StatusOf(name.c_str(), status) == 0;
}

// The scenario's folder and own name less its last four characters, whatever they are.
std::string Stem(std::string_view scenarioName) {
  const std::size_t start = platform::FileNameStart(scenarioName);
  const std::string_view own = scenarioName.substr(start);
  return std::string(scenarioName.substr(0, start)) +
         std::string(own.size() > 4 ? own.substr(0, own.size() - 4) : std::string_view{});
}

// The lock file is there: another run holds the scenario, or one that was killed left it, and
// with it whatever it had moved. What it holds names that run's scenario, which may be another
// one that shares the backup.
int RefuseLocked(Run& run, const std::string& lockName) {
  platform::Console& console = run.Console;
  platform::System& system = run.System;
  const scenario::Scenario& scenario = run.Scenario;
  const std::string lock = ShownName(lockName);
  console.WriteLine(ShownName(scenario.Name) + " is locked: " + lock +
                    " exists; nothing has been changed.");
  console.WriteLine(
      "Another run of Fortix is working on it, or one that was killed left it behind.");
  const std::string theirs = platform::LockFileScenario(system, lockName);
  const std::string theirName =
      scenario.Name.substr(0, platform::FileNameStart(scenario.Name)) + theirs;
  if (!theirs.empty() && theirName != scenario.Name && !Present(system, theirName) &&
      Present(system, scenario.BackupName)) {
    console.WriteLine("If it was killed: " + ShownName(theirName) + " does not exist, and " +
                      ShownName(scenario.BackupName) + " is probably it; rename " +
                      ShownName(scenario.BackupName) + " to " + ShownName(theirName) +
                      " to use it.");
  }
  if (Present(system, scenario.OlderBackupName)) {
    console.WriteLine("If it was killed: " + ShownName(scenario.OlderBackupName) +
                      " is the older backup it moved aside; rename it back to " +
                      ShownName(scenario.BackupName) + " once that name is free, or delete it.");
  }
  console.WriteLine("If no run of Fortix is going on, delete " + lock + " and start again.");
  return 1;
}

// Made by every run, where the scenario's own lock holds too: when a run is killed outright, the
// file tells the next one, on this scenario or on another that shares the backup, that the
// backup may be the only copy of a scenario.
Outcome TakeLockFile(Run& run) {
  const std::string& scenarioName = run.Scenario.Name;
  const std::string lock = LockNameFor(scenarioName);
  const std::string_view own =
      std::string_view(scenarioName).substr(platform::FileNameStart(scenarioName));
  const platform::FileError err = platform::TakeLockFile(run.System, lock, own);
  if (!err) return std::nullopt;
  const bool locked = run.Scenario.Backup.File().Locked();
  if (err.Is(FileErrorKind::Exists)) {
    // The run that holds a scenario of another name under this backup, as its own lock says. A
    // backup that is another name of this very file (a run killed between the link and the
    // unlink of a rename) is locked by this run.
    if (locked && HeldByAnother(run.System, run.Scenario.BackupName) &&
        !platform::SameFile(run.System, scenarioName, run.Scenario.BackupName))
      return RefuseInUse(run.Console, run.Scenario.BackupName);
    return RefuseLocked(run, lock);
  }
  // Nothing can be made in the folder, or not under that name: where the scenario's own lock
  // holds, the run goes on as before there were lock files (in a folder that takes no new name,
  // the move of the scenario then fails and says so, as it did).
  if (locked && (err.Is(FileErrorKind::NameTooLong) || err.Is(FileErrorKind::Denied)))
    return std::nullopt;
  if (err.Is(FileErrorKind::NameTooLong))
    return Refuse(run.Console, ShownName(scenarioName) +
                                   " cannot be rewritten: its name is too long for a lock file "
                                   "beside it");
  platform::RunTimeError(err, platform::FileOp::OpenWrite, lock);
}

// An older backup that a run moved aside and never put back: it was killed outright.
Outcome RefuseOlderLeft(Run& run) {
  platform::FileStatus status;
  const std::string& older = run.Scenario.OlderBackupName;
  if (run.System.StatusOf(older.c_str(), status) < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    platform::RunTimeError(errno, platform::FileOp::OpenRead, older);
  }
  platform::Console& console = run.Console;
  console.WriteLine(ShownName(run.Scenario.Name) + " cannot be rewritten now: " +
                    ShownName(older) +
                    " exists, an older backup that a run of Fortix moved aside and did not put "
                    "back; nothing has been changed.");
  console.WriteLine("Rename it back to " + ShownName(run.Scenario.BackupName) +
                    " if there is none, or delete it if you no longer need it; then start again.");
  return 1;
}

// An older backup that cannot be opened is not "no older backup": the rename would then find
// the name taken.
Outcome RefuseUnreadableOlder(Run& run, const platform::FileError& olderError) {
  const bool folder = olderError.Is(FileErrorKind::IsFolder);
  const bool notAFile = olderError.Is(FileErrorKind::NotAFile);
  if (olderError.Is(FileErrorKind::Denied) || folder || notAFile) {
    return Refuse(
        run.Console,
        ShownName(run.Scenario.BackupName) + " exists and cannot be read (" +
            (folder     ? std::string("a folder")
             : notAFile ? std::string("a FIFO, a device or a socket")
                        : olderError.Text()) +
            "), so it cannot be replaced by the new backup; move it away or make it readable, "
            "then run Fortix again. Nothing has been changed");
  }
  if (olderError && !olderError.Missing())
    platform::RunTimeError(olderError, platform::FileOp::OpenRead, run.Scenario.BackupName);
  return std::nullopt;
}

}  // namespace

std::string BackupNameFor(std::string_view scenarioName) { return Stem(scenarioName) + ".bak"; }

std::string LockNameFor(std::string_view scenarioName) { return Stem(scenarioName) + ".lock"; }

std::string OlderBackupNameFor(std::string_view scenarioName) {
  return platform::NameBeside(BackupNameFor(scenarioName), "", ".fortix-older");
}

Outcome MakeBackup(Run& run) {
  platform::Console& console = run.Console;
  platform::System& system = run.System;
  scenario::Scenario& scenario = run.Scenario;
  const std::string& scenarioName = scenario.Name;
  const std::string& backupName = scenario.BackupName;
  platform::LineReader& backup = scenario.Backup;
  backup.Bind(system, scenarioName);
  scenario.BackupName = BackupNameFor(scenarioName);
  scenario.OlderBackupName = OlderBackupNameFor(scenarioName);
  // What a hang-up or a crash would move the files by: refused while nothing is touched.
  if (!scenario::NoteScenarioNames(scenario))
    return Refuse(console, ShownName(scenarioName) + " cannot be rewritten: its name is too long");
  // Held first, and its lock file made: while it is held, no other run can move it, so what
  // the checks below see stays true.
  if (const platform::FileError err = backup.File().Hold()) {
    if (err.Is(FileErrorKind::InUse)) return RefuseInUse(console, scenarioName);
    // Gone since it was found: another run has moved it meanwhile.
    if (err.Missing()) return SayWhyNotOpened(console, system, scenarioName, err);
    platform::RunTimeError(err, platform::FileOp::OpenRead, scenarioName);
  }
  if (const Outcome end = TakeLockFile(run)) return end;
  // Moving "the older backup" would move the scenario itself (scen.ini.bak, or another spelling
  // of the same file on a case-insensitive file system).
  if (backupName == scenarioName || platform::SameFile(system, scenarioName, backupName))
    return Refuse(console, ShownName(scenarioName) + " cannot be rewritten: its backup " +
                               ShownName(backupName) + " would be the scenario itself");
  // Found out now rather than after the whole list.
  if (platform::CheckRewritable(scenarioName))
    return Refuse(console,
                  ShownName(scenarioName) +
                      " cannot be rewritten: its name is too long for a temporary file beside it");
  if (const Outcome end = RefuseOlderLeft(run)) return end;
  const platform::FileError olderError = OpenError(system, backupName);
  if (const Outcome end = RefuseUnreadableOlder(run, olderError)) return end;
  if (!olderError) {
    // The backup of a run that is still going on is that run's only copy of the scenario.
    platform::HeldFile older;
    older.Bind(system, backupName);
    const platform::FileError err = older.Hold();
    if (err.Is(FileErrorKind::InUse)) return RefuseInUse(console, backupName);
    if (!err) {
      // Out of the way, and back at every end that places no new scenario.
      older.MoveOlderBackupAside(scenario.OlderBackupName);
      older.Release();
    } else if (!err.Is(FileErrorKind::NotFound)) {  // gone meanwhile: nothing to move
      platform::RunTimeError(err, platform::FileOp::OpenRead, backupName);
    }
  }
  backup.File().MoveScenario(backupName, platform::ScenarioPlace::InBackup);
  backup.Bind(system, backupName);
  scenario.Output.Bind(system, scenarioName);
  return std::nullopt;
}

std::vector<std::string> LeftByAStoppedRun(platform::System& system,
                                           const std::string& scenarioName) {
  const std::string backupName = BackupNameFor(scenarioName);
  const std::string olderName = OlderBackupNameFor(scenarioName);
  const std::string lockName = LockNameFor(scenarioName);
  std::vector<std::string> lines;
  if (Present(system, backupName))
    lines.push_back(ShownName(backupName) +
                    " exists: it may be this scenario, left by a run that was stopped; rename it "
                    "to " +
                    ShownName(scenarioName) + " to use it");
  if (Present(system, olderName))
    lines.push_back(ShownName(olderName) +
                    " exists: it may be an older backup that such a run moved aside; rename it "
                    "back to " +
                    ShownName(backupName) + " once that name is free");
  if (Present(system, lockName))
    lines.push_back(ShownName(lockName) +
                    " exists: the lock file of a run of Fortix that is going on or was stopped; "
                    "delete it once none is going on");
  return lines;
}

}  // namespace driver
