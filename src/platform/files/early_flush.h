// Flushing a new file to disk takes about as long as writing it, and only a flush makes the
// disk's own cache give the data up. A helper thread flushes what is written so far, over and
// over, while the rest is still being written, so the flush at the close finds little left.
// A failure it meets is kept and reported with that flush's: the kernel tells a failure only
// once.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/files/file_types.h"

namespace platform {

class EarlyFlush {
 public:
  ~EarlyFlush() { Stop(); }

  // Wakes the helper for `file` (started on first use); false when no thread can be had.
  bool Kick(FileHandle file);

  // Waits for the helper of `file` to finish, before the file is closed. Returns the errno of a
  // failed flush of the helper's, 0 if none.
  int Finish(FileHandle file);

 private:
  bool Start();
  void Stop();
  void Run();

  FileHandle file_;
  int error_ = 0;  // guarded by mutex_ while the helper runs
  bool more_ = false;
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread worker_;
};

}  // namespace platform
