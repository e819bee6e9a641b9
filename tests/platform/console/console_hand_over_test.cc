#include "platform/console/console_hand_over.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(ConsoleHandOver, AHandlerWaitsForTheConsoleCallAndThenKeepsTheConsole) {
  ConsoleHandOver console;
  std::promise<void> processEnds;
  std::thread handler;
  {
    auto drawing = console.Use();
    handler = std::thread([&] {
      console.Take();
      processEnds.get_future().wait();
      console.Release();
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(console.Taken()) << "taken while the program's thread was drawing";
  }
  while (!console.Taken()) std::this_thread::sleep_for(1ms);
  // The program's thread, back for its next console call, does not get it.
  auto next = std::async(std::launch::async, [&] { return console.Use().owns_lock(); });
  EXPECT_EQ(next.wait_for(100ms), std::future_status::timeout);
  processEnds.set_value();
  handler.join();
  EXPECT_TRUE(next.get());
}

// A crash inside a console call runs its handler on the thread that holds the console.
TEST(ConsoleHandOver, ACrashInsideAConsoleCallTakesItAtOnce) {
  ConsoleHandOver console;
  auto drawing = console.Use();
  console.Take();
  EXPECT_TRUE(console.Taken());
  console.Release();
}

}  // namespace
}  // namespace platform
