// A break from the console's control handler ends a key read from a pipe, however close to the
// start of the read it comes.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/console/display.h"
#include "platform/console/keyboard.h"
#include "platform/run_end.h"
#include "platform/win32/break_wait_win32.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// A break request left pending, taken as the next check takes it.
void ForgetBreak() {
  try {
    CheckBreak();
  } catch (const RunEnded&) {
  }
}

class BreakWait : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreatePipe(&read_, &write_, nullptr, 0));
    savedInput_ = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, read_);
    ForgetBreak();
  }
  void TearDown() override {
    SetStdHandle(STD_INPUT_HANDLE, savedInput_);
    CloseHandle(write_);
    CloseHandle(read_);
    ForgetBreak();
  }

  // Plain mode's key read on a thread of its own, which is the program's thread to the break
  // handler; `started` once it is about to read. The exit code the read ends the run with,
  // or -1 for a key.
  std::future<int> ReadKey(std::promise<void>& started, std::shared_future<void> go) {
    return std::async(std::launch::async, [&started, go] {
      InstallBreakHandler();
      std::unique_ptr<Display> display = MakePlainDisplay();
      started.set_value();
      go.wait();
      int result = -1;
      try {
        display->ReadKey();
      } catch (const RunEnded& end) {
        result = end.ExitCode;
      }
      RemoveBreakHandler();
      return result;
    });
  }

  // A read that a break did not end is ended by a key, so that the test can go on.
  int Outcome(std::future<int>& read) {
    if (read.wait_for(5s) != std::future_status::ready) {
      ADD_FAILURE() << "the key read went on waiting after the break";
      DWORD put = 0;
      WriteFile(write_, " ", 1, &put, nullptr);
    }
    return read.get();
  }

  HANDLE read_ = nullptr, write_ = nullptr, savedInput_ = nullptr;
};

TEST_F(BreakWait, ABreakJustBeforeTheReadEndsIt) {
  std::promise<void> started, go;
  std::future<int> read = ReadKey(started, go.get_future().share());
  started.get_future().wait();
  std::thread(RaiseBreakFromConsole).join();
  go.set_value();
  EXPECT_EQ(Outcome(read), 255);
}

TEST_F(BreakWait, ABreakDuringTheReadEndsIt) {
  std::promise<void> started, go;
  std::future<int> read = ReadKey(started, go.get_future().share());
  started.get_future().wait();
  go.set_value();
  std::this_thread::sleep_for(100ms);
  std::thread(RaiseBreakFromConsole).join();
  EXPECT_EQ(Outcome(read), 255);
}

}  // namespace
}  // namespace platform
