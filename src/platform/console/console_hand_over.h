// The console between the program's thread and the handlers that end a run from outside (the
// console closing, a crash), which may run on a thread of their own. A handler waits until the
// program's thread is outside its console call and then keeps the console to the end of the
// process: it never closes or puts back a console that is being drawn on, and the program's
// thread never uses one that has been put back.
#pragma once

#include <atomic>
#include <mutex>

namespace platform {

class ConsoleHandOver {
 public:
  // Held by the program's thread around each use of the console. Once a handler has taken the
  // console, it waits here until the handler ends the process.
  std::unique_lock<std::recursive_mutex> Use() { return std::unique_lock(lock_); }

  // For a handler. Recursive, so that a crash inside a console call, whose handler runs on
  // that same thread, goes on at once.
  void Take() {
    lock_.lock();  // kept: the handler ends the process
    taken_.store(true);
  }
  bool Taken() const { return taken_.load(); }
  // Tests: the handler that took the console gives it back.
  void Release() {
    taken_.store(false);
    lock_.unlock();
  }

 private:
  std::recursive_mutex lock_;
  std::atomic<bool> taken_{false};
};

}  // namespace platform
