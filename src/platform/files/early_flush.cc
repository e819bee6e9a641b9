/*
 * Runs one helper thread for one file at a time: Kick sets a flag that Run waits on, and Finish
 * joins the thread and returns the first errno it kept. A Kick for another file stops the old
 * helper first.
 */
#include "platform/files/early_flush.h"

#include <cerrno>

#include "platform/files/sys.h"
#include "platform/helper_thread.h"

namespace platform {

bool EarlyFlush::Kick(FileHandle file) {
  if (!(file == file_)) {
    Stop();
    file_ = file;
    error_ = 0;
    if (!Start()) {
      file_ = FileHandle{};
      return false;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    more_ = true;
  }
  wake_.notify_one();
  return true;
}

int EarlyFlush::Finish(FileHandle file) {
  if (!file.Open() || !(file == file_)) return 0;
  Stop();
  // Read without the lock: the join in Stop has ended the helper.
  return error_;
}

bool EarlyFlush::Start() {
  stop_ = false;
  more_ = false;
  return StartHelperThread(worker_, [this] { Run(); });
}

void EarlyFlush::Stop() {
  if (worker_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    worker_.join();
  }
  file_ = FileHandle{};
}

void EarlyFlush::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return more_ || stop_; });
    // A flush asked for before the stop is still made, so none of its failures goes unseen.
    if (!more_) return;
    // Cleared before the flush, so Kicks that come during it set it again and together get one
    // more round.
    more_ = false;
    lock.unlock();
    const int failed = sys::FlushDataAside(file_) < 0 ? errno : 0;
    lock.lock();
    if (failed != 0 && error_ == 0) error_ = failed;
  }
}

}  // namespace platform
