/*
 * Ties the console to the display that shows it and gives it keys. StartPlatform takes the
 * terminal display or falls back to the plain one, and UseDisplay sets transcript streaming to
 * match. StopPlatform shows the last state, finishes the transcript, then stops the display.
 */
#include "platform/console/display.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/console/keyboard.h"
#include "platform/handler_state.h"
#include "platform/run_end.h"

namespace platform {
namespace {

// Keys from a string, nothing shown: the default until StartPlatform, and for tests.
class ScriptedDisplay final : public Display {
 public:
  explicit ScriptedDisplay(std::string keys) : keys_(std::move(keys)) {}
  void Show(const ConsoleState&) override {}
  int ReadKey() override {
    if (next_ >= keys_.size()) return 27;
    // The cast keeps bytes above 127 positive where char is signed: 0x82 gives 130.
    return static_cast<unsigned char>(keys_[next_++]);
  }
  void Stop(const std::string&) override {}
  bool StreamsTranscript() const override { return false; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

}  // namespace

std::unique_ptr<Display> MakeScriptedDisplay(std::string keys) {
  return std::make_unique<ScriptedDisplay>(std::move(keys));
}

void Console::UseDisplay(std::unique_ptr<Display> display) {
  display_ = std::move(display);
  transcript_.Stream(display_->StreamsTranscript());
}

bool NoColorRequested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

void StopAtExit(void (*stop)()) {
  bool& registered = handlerState.StopAtExitRegistered;
  if (!registered) registered = std::atexit(stop) == 0;
}

bool Console::WaitForUsableScreen() {
  CheckBreak();
  bool usable = display_->WaitForUsableScreen();
  // A Ctrl-C during the wait only leaves a request; this check ends the run before the caller
  // continues.
  CheckBreak();
  return usable;
}

void Console::StartPlatform(bool allowTerminal) {
  PrepareStandardStreams();
  Start();
  std::unique_ptr<Display> display;
  if (allowTerminal) display = StartTerminalDisplay();
  if (!display) display = MakePlainDisplay();
  UseDisplay(std::move(display));
  started_ = true;
}

void Console::StopPlatform(bool quiet) {
  if (!started_) return;
  // Cleared first, so a second call returns at once even if this one throws.
  started_ = false;
  std::optional<RunEnded> failure;
  try {
    display_->Show(state_);
    transcript_.Finish(quiet);
  } catch (const RunEnded& e) {
    // Held until the display has stopped, so a failing write still gets the terminal restored.
    failure = e;
  }
  display_->Stop(transcript_.SinceClear());
  if (failure && !quiet) throw *failure;
}

}  // namespace platform
