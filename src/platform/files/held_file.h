// A file held open for a whole run: the scenario, while it is moved to its backup name and
// read, is held by one descriptor with an advisory lock that keeps other runs away. The
// descriptor and the lock follow the file through renames, so every read of the run reads this
// very file, and the identity the first read saw tells whether another program changed it.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/file_error.h"
#include "platform/files/file_types.h"
#include "platform/files/system.h"
#include "platform/run_end.h"

namespace platform {

class HeldFile {
 public:
  // Binds the file to a name; opens nothing. Only a file that no reader has open is bound.
  void Bind(System& system, std::string_view name);
  const std::string& Name() const { return name_; }

  // Opens the bound file and keeps it open until Release, with an advisory lock that keeps
  // other runs away. Returns no error; why it cannot be opened for reading (IsFolder, NotAFile
  // for what is no regular file); InUse when another run holds it. Where the file system has no
  // locks, the file is held without one and Locked is false: the caller keeps other runs away by
  // other means. A file held before is let go first.
  FileError Hold();
  // The file is let go, and its lock with it. A reader's file is let go through the reader.
  void Release();
  bool IsHeld() const { return handle_.Open(); }
  bool Locked() const { return locked_; }

  // Ends the run (SourceChanged, `when` saying when) unless the held file is still as the first
  // read found it, and its name still names it.
  void RequireUnchanged(std::string_view when) const;

  // Renames the file; it then goes by the new name. Never replaces an existing file (fails with
  // EEXIST).
  void Rename(std::string_view newName);
  // The same for the scenario itself: where it is becomes `placeAfter` together with the
  // rename, and the folder is then flushed so that the move survives a power cut.
  void MoveScenario(std::string_view newName, ScenarioPlace placeAfter);
  // The same for an older backup moved out of the new backup's way: that it waits aside
  // changes together with the rename (SetOlderBackupAside), and the folder is then flushed.
  void MoveOlderBackupAside(std::string_view newName);
  // Deletes the file: the one held, and only while its name still names it.
  void Delete();

 private:
  friend class LineReader;
  friend class AtomicWriter;

  // Ends the run as a run-time error (EBUSY, for `op`) while a reader has the file open.
  void RequireNoReader(FileOp op) const;
  // Renames as Rename does, calling `noted` with the requests to stop held back, then flushes
  // the folder.
  template <typename Noted>
  void MoveNoting(std::string_view newName, Noted noted);
  // Notes what the first read of the held file saw.
  void NoteFirstRead(const FileIdentity& identity);
  // Where a rename is a new link and the old name's removal, one that failed and was undone has
  // changed the file's change time and nothing else: that is this run's doing, not another
  // program's, and the file is still as the first read found it.
  void KeepFirstReadThroughOwnLink();
  // Whether the held file is still as the first read found it and still under its name: 0 and
  // `changed` set or not, or the errno of a look-up that failed.
  int CheckUnchanged(bool& changed) const;

  System* system_ = nullptr;
  std::string name_;
  FileHandle handle_;
  bool locked_ = false;
  bool readOnce_ = false;  // firstRead_ holds what the first read saw
  FileIdentity firstRead_;
  bool reading_ = false;  // a reader has the file open
};

// Opens `name` for reading, with its status: only a regular file, as DOS could not open a
// directory, FIFO or device either. A file that is not open, with errno set, otherwise.
FileHandle OpenRegularFile(System& system, const std::string& name, FileStatus& status);

// Puts the entries of the folder that holds `name` on the disk, so that a name just made there
// survives a power cut: 0 or the errno. A folder that takes no flush is no failure.
int FlushFolderOf(System& system, const std::string& name);
// The same for the folder itself, in a form that opens it; allocates nothing, so that a handler
// can call it too.
int FlushFolder(System& system, const char* folder);

}  // namespace platform
