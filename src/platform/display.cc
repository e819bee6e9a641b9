#include "platform/display.h"

#include <cerrno>
#include <csignal>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/fatal_signals.h"
#include "platform/keyboard.h"
#include "platform/run_end.h"
#include "platform/text_file.h"
#include "platform/transcript.h"

namespace platform {
namespace {

// Keys from standard input, one byte each; the console is streamed to standard output.
class PlainDisplay final : public Display {
 public:
  void Show(const ConsoleState&) override {}
  int ReadKey() override {
    while (!ended_) {
      unsigned char byte;
      ssize_t n = ::read(STDIN_FILENO, &byte, 1);
      if (n == 1) return byte;
      if (n < 0 && errno == EINTR) {
        CheckBreak();
        continue;
      }
      if (n < 0 && errno != EBADF) RunTimeError(errno, FileOp::KeyRead, "standard input");
      ended_ = true;
    }
    return 27;  // end of input leaves without changes
  }
  void Stop(const std::string&) override {}
  bool StreamsTranscript() const override { return true; }

 private:
  bool ended_ = false;
};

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

// A closed standard stream would hand its number to the next file opened, and key reads or
// console output would then go to the scenario.
void KeepStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

}  // namespace

std::unique_ptr<Display> MakePlainDisplay() { return std::make_unique<PlainDisplay>(); }
std::unique_ptr<Display> MakeScriptedDisplay(std::string keys) {
  return std::make_unique<ScriptedDisplay>(std::move(keys));
}

void UseDisplay(std::unique_ptr<Display> display) {
  current = std::move(display);
  StreamTranscript(current->StreamsTranscript());
}

Display& CurrentDisplay() { return *current; }

void StartPlatform(bool allowTerminal) {
  KeepStandardStreamsOpen();
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, reported as such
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

void StopPlatform(bool quiet) {
  if (!started) return;
  started = false;
  AbandonTemporaries();
  std::optional<RunEnded> failure;
  try {
    current->Show(Console());
    FinishTranscript(quiet);
  } catch (const RunEnded& e) {
    failure = e;
  }
  current->Stop(TranscriptSinceClear());
  RemoveFatalSignalHandlers();
  RemoveBreakHandler();
  if (failure && !quiet) throw *failure;
}

}  // namespace platform
