#include "platform/files/held_file.h"

#include <cerrno>
#include <utility>

#include "platform/files/text_file.h"
#include "platform/hold_signals.h"

namespace platform {

FileHandle OpenRegularFile(System& system, const std::string& name, FileStatus& status) {
  const FileHandle file = system.OpenForReading(name.c_str());
  if (!file.Open()) return file;
  int err = 0;
  if (system.Status(file, status) < 0)
    err = errno;
  else if (status.Kind != FileKind::Regular)
    err = status.Kind == FileKind::Folder ? EISDIR : ENODEV;
  if (err == 0) return file;
  system.Close(file);
  errno = err;
  return FileHandle{};
}

int FlushFolderOf(System& system, const std::string& name) {
  return FlushFolder(system, FolderOf(name).c_str());
}

int FlushFolder(System& system, const char* name) {
  const FileHandle folder = system.OpenFolder(name);
  if (!folder.Open()) {
    // A folder we may write but not read cannot be flushed; nothing written is lost by that.
    return errno == EACCES || errno == EPERM ? 0 : errno;
  }
  int err = 0;
  if (system.Flush(folder) < 0 && errno != EINVAL && errno != ENOTSUP) err = errno;
  system.Close(folder);  // opened for reading: nothing to lose
  return err;
}

void HeldFile::RequireNoReader(FileOp op) const {
  if (reading_) RunTimeError(EBUSY, op, name_);
}

void HeldFile::Bind(System& system, std::string_view name) {
  RequireNoReader(FileOp::OpenRead);
  system_ = &system;
  name_.assign(name);
}

FileError HeldFile::Hold() {
  RequireNoReader(FileOp::OpenRead);
  Release();
  FileStatus status;
  const FileHandle file = OpenRegularFile(*system_, name_, status);
  if (!file.Open()) return FileError(errno);
  // Any other failure means the file system keeps no locks: held all the same, unlocked.
  const bool locked = system_->LockExclusive(file) == 0;
  if (!locked && errno == EWOULDBLOCK) {
    system_->Close(file);  // read-only and unread: nothing to lose
    return FileError(EWOULDBLOCK);
  }
  handle_ = file;
  locked_ = locked;
  readOnce_ = false;
  return {};
}

void HeldFile::Release() {
  if (!handle_.Open()) return;
  if (readOnce_) NoteScenarioSource({}, {});
  system_->Close(handle_);  // read-only: nothing to lose, and the lock goes with it
  handle_ = FileHandle{};
  locked_ = false;
  readOnce_ = false;
}

void HeldFile::NoteFirstRead(const FileIdentity& identity) {
  if (readOnce_) return;
  readOnce_ = true;
  firstRead_ = identity;
  NoteScenarioSource(handle_, firstRead_);
}

int HeldFile::CheckUnchanged(bool& changed) const {
  changed = false;
  if (!handle_.Open() || !readOnce_) return 0;
  FileStatus held, named;
  if (system_->Status(handle_, held) < 0) return errno;
  if (!(held.Identity == firstRead_)) {
    changed = true;
    return 0;
  }
  if (system_->StatusOf(name_.c_str(), named) < 0) {
    if (errno != ENOENT && errno != ENOTDIR) return errno;
    changed = true;
    return 0;
  }
  changed = !named.Identity.SameFileAs(held.Identity);
  return 0;
}

void HeldFile::RequireUnchanged(std::string_view when) const {
  bool changed = false;
  const int err = CheckUnchanged(changed);
  if (changed) SourceChanged(*system_, name_, when);
  if (err != 0) RunTimeError(err, FileOp::Read, name_);
}

void HeldFile::KeepFirstReadThroughOwnLink() {
  FileStatus now;
  if (!readOnce_ || !handle_.Open() || system_->Status(handle_, now) < 0) return;
  const FileIdentity& is = now.Identity;
  if (is.SameFileAs(firstRead_) && is.Size == firstRead_.Size &&
      is.ModifiedNs == firstRead_.ModifiedNs && is.ChangedNs != firstRead_.ChangedNs) {
    firstRead_.ChangedNs = is.ChangedNs;
    NoteScenarioSource(handle_, firstRead_);
  }
}

void HeldFile::Rename(std::string_view newName) {
  RequireNoReader(FileOp::Rename);
  std::string to(newName);
  if (RenameNoReplace(*system_, name_.c_str(), to.c_str()) < 0) {
    const int err = errno;
    KeepFirstReadThroughOwnLink();
    // A held file that its name no longer names was removed (or moved) by another program:
    // the report says so rather than send the user to a name that is gone.
    FileStatus named;
    if (err == ENOENT && handle_.Open() && system_->StatusOf(name_.c_str(), named) < 0 &&
        errno == ENOENT)
      SourceChanged(*system_, name_, "while Fortix was running");
    RunTimeError(err, FileOp::Rename, name_);
  }
  name_ = std::move(to);
}

template <typename Noted>
void HeldFile::MoveNoting(std::string_view newName, Noted noted) {
  {
    HoldSignals held;
    Rename(newName);
    noted();
  }
  // Until the folder is on the disk, a power cut could leave the file under the other name
  // from the one the report gives.
  if (const int err = FlushFolderOf(*system_, name_); err != 0)
    RunTimeError(err, FileOp::Flush, name_);
}

void HeldFile::MoveScenario(std::string_view newName, ScenarioPlace placeAfter) {
  MoveNoting(newName, [placeAfter] { SetScenarioPlace(placeAfter); });
}

void HeldFile::MoveOlderBackupAside(std::string_view newName) {
  MoveNoting(newName, [] { SetOlderBackupAside(true); });
}

void HeldFile::Delete() {
  RequireNoReader(FileOp::Delete);
  if (handle_.Open()) {
    // The file held (and locked) is the one to go; a name that no longer names it is in use
    // by someone else.
    FileStatus held, named;
    if (system_->Status(handle_, held) < 0 || system_->StatusOf(name_.c_str(), named) < 0)
      RunTimeError(errno, FileOp::Delete, name_);
    if (!held.Identity.SameFileAs(named.Identity)) RunTimeError(EBUSY, FileOp::Delete, name_);
  }
  if (system_->Delete(name_.c_str()) < 0) RunTimeError(errno, FileOp::Delete, name_);
}

}  // namespace platform
