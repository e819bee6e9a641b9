#include "platform/early_flush.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace platform {

bool EarlyFlush::Kick(int fd) {
  if (fd != fd_) {
    Stop();
    fd_ = fd;
    error_ = 0;
    if (!Start()) {
      fd_ = -1;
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

int EarlyFlush::Finish(int fd) {
  if (fd != fd_) return 0;
  Stop();
  return error_;
}

bool EarlyFlush::Start() {
  // The helper takes no signal: they are the main thread's to handle.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  bool started = true;
  try {
    stop_ = false;
    more_ = false;
    worker_ = std::thread([this] { Run(); });
  } catch (const std::exception&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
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
  fd_ = -1;
}

void EarlyFlush::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return more_ || stop_; });
    // A flush asked for before the stop is still made, so none of its failures goes unseen.
    if (!more_) return;
    more_ = false;
    lock.unlock();
    const int failed = ::fdatasync(fd_) < 0 ? errno : 0;
    lock.lock();
    if (failed != 0 && error_ == 0) error_ = failed;
  }
}

}  // namespace platform
