#include "platform/console/display.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/console/keyboard.h"
#include "platform/console/transcript.h"
#include "platform/fatal_signals.h"
#include "platform/files/lock_file.h"
#include "platform/files/temp_files.h"
#include "platform/files/text_file.h"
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
    return static_cast<unsigned char>(keys_[next_++]);
  }
  void Stop(const std::string&) override {}
  bool StreamsTranscript() const override { return false; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

std::unique_ptr<Display> current = std::make_unique<ScriptedDisplay>("");
bool started = false;

}  // namespace

std::unique_ptr<Display> MakeScriptedDisplay(std::string keys) {
  return std::make_unique<ScriptedDisplay>(std::move(keys));
}

void UseDisplay(std::unique_ptr<Display> display) {
  current = std::move(display);
  StreamTranscript(current->StreamsTranscript());
}

Display& CurrentDisplay() { return *current; }

bool NoColorRequested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

void StopAtExit(void (*stop)()) {
  static bool registered = false;
  if (!registered) registered = std::atexit(stop) == 0;
}

bool WaitForUsableScreen() {
  CheckBreak();
  bool usable = current->WaitForUsableScreen();
  CheckBreak();
  return usable;
}

void StartPlatform(bool allowTerminal) {
  PrepareStandardStreams();
  StartConsole();
  // Before the terminal is set up, so that curses finds them in place and keeps its own
  // handlers (which end the process with exit code 1) out.
  InstallBreakHandler();
  InstallFatalSignalHandlers();
  std::unique_ptr<Display> display;
  if (allowTerminal) display = StartTerminalDisplay();
  if (!display) display = MakePlainDisplay();
  UseDisplay(std::move(display));
  started = true;
}

void StopPlatform(System& system, bool quiet) {
  if (!started) return;
  started = false;
  SettleScenarioPlace();
  AbandonTemporaries(system);
  std::optional<RunEnded> failure;
  try {
    ReleaseLockFile(system);
  } catch (const RunEnded& e) {
    failure = e;
  }
  try {
    current->Show(Console());
    FinishTranscript(quiet || failure.has_value());
  } catch (const RunEnded& e) {
    failure = e;
  }
  current->Stop(TranscriptSinceClear());
  if (failure && !quiet) throw *failure;
}

void FinishPlatform() {
  RemoveFatalSignalHandlers();
  RemoveBreakHandler();
}

}  // namespace platform
