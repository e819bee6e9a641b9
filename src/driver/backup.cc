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
using scenario::BackupName;
using scenario::InFile;
using scenario::OutFile;
using scenario::ScenarioName;

[[noreturn]] void Refuse(const std::string& why) {
  platform::WriteLine(why);
  platform::EndRun(1);
}

[[noreturn]] void RefuseInUse(const std::string& name) { Refuse(InUseText(name)); }

// The lock file is there: another run holds the scenario, or one that was killed left it.
[[noreturn]] void RefuseLocked(const std::string& lockName) {
  const std::string lock = platform::ShownName(lockName);
  platform::WriteLine(platform::ShownName(ScenarioName) + " is locked: " + lock +
                      " exists; nothing has been changed.");
  platform::WriteLine(
      "Another run of Fortix is working on it, or one that was killed left it behind.");
  platform::WriteLine("If no run of Fortix is going on, delete " + lock + " and start again.");
  platform::EndRun(1);
}

// Where the file system refuses the lock, a lock file beside the scenario keeps other runs away.
void TakeLockFile(platform::System& system) {
  const std::string lock = LockNameFor(ScenarioName);
  const platform::FileError err = platform::TakeLockFile(system, lock);
  if (err.Is(FileErrorKind::Exists)) RefuseLocked(lock);
  if (err) platform::RunTimeError(err, platform::FileOp::OpenWrite, lock);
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

void MakeBackup(platform::System& system) {
  InFile.Bind(system, ScenarioName);
  BackupName = BackupNameFor(ScenarioName);
  // What a hang-up or a crash would move the files by: refused while nothing is touched.
  if (!scenario::NoteScenarioNames())
    Refuse(platform::ShownName(ScenarioName) + " cannot be rewritten: its name is too long");
  // Held first: while it is held, no other run can move it, so what the checks below see
  // stays true.
  if (const platform::FileError err = InFile.File().Hold()) {
    if (err.Is(FileErrorKind::InUse)) RefuseInUse(ScenarioName);
    // Gone since it was found: another run has moved it meanwhile.
    if (err.Missing()) Refuse(WhyNotOpened(system, ScenarioName, err));
    platform::RunTimeError(err, platform::FileOp::OpenRead, ScenarioName);
  }
  if (!InFile.File().Locked()) TakeLockFile(system);
  // Deleting "the older backup" would delete the scenario itself (scen.ini.bak, or another
  // spelling of the same file on a case-insensitive file system).
  if (BackupName == ScenarioName || platform::SameFile(system, ScenarioName, BackupName))
    Refuse(platform::ShownName(ScenarioName) + " cannot be rewritten: its backup " +
           platform::ShownName(BackupName) + " would be the scenario itself");
  // Found out now rather than after the whole list.
  if (platform::CheckRewritable(ScenarioName))
    Refuse(platform::ShownName(ScenarioName) +
           " cannot be rewritten: its name is too long for a temporary file " +
           "beside it");
  // An older backup that cannot be opened is not "no older backup": the rename would then find
  // the name taken.
  const platform::FileError olderError = OpenError(system, BackupName);
  const bool folder = olderError.Is(FileErrorKind::IsFolder);
  const bool notAFile = olderError.Is(FileErrorKind::NotAFile);
  if (olderError.Is(FileErrorKind::Denied) || folder || notAFile) {
    Refuse(platform::ShownName(BackupName) + " exists and cannot be read (" +
           (folder     ? std::string("a folder")
            : notAFile ? std::string("a FIFO, a device or a socket")
                       : olderError.Text()) +
           "), so it cannot be replaced by the new backup; move it away or make it readable, "
           "then run Fortix again. Nothing has been changed");
  }
  if (olderError && !olderError.Missing())
    platform::RunTimeError(olderError, platform::FileOp::OpenRead, BackupName);
  if (!olderError) {
    // The backup of a run that is still going on is that run's only copy of the scenario.
    platform::HeldFile older;
    older.Bind(system, BackupName);
    const platform::FileError err = older.Hold();
    if (err.Is(FileErrorKind::InUse)) RefuseInUse(BackupName);
    if (!err) {
      older.Delete();
      older.Release();
    } else if (!err.Is(FileErrorKind::NotFound)) {  // gone meanwhile: nothing to delete
      platform::RunTimeError(err, platform::FileOp::OpenRead, BackupName);
    }
  }
  InFile.File().MoveScenario(BackupName, platform::ScenarioPlace::InBackup);
  InFile.Bind(system, BackupName);
  OutFile.Bind(system, ScenarioName);
}

}  // namespace driver
