// Plain mode on a POSIX system: keys from standard input, one byte each, or from a terminal
// when only the output is redirected.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <utility>

#include "platform/console/display.h"
#include "platform/console/escape_sequence.h"
#include "platform/console/keyboard.h"
#include "platform/fatal_signals.h"
#include "platform/posix/terminal_restore_posix.h"
#include "platform/run_end.h"

namespace platform {
namespace {

// Keys from standard input, one byte each; the console is streamed to standard output.
class PlainDisplay final : public Display {
 public:
  PlainDisplay() {
    // Output is redirected but the keys come from a terminal: each key must arrive as it is
    // pressed, unechoed, and the terminal's own key sequences must become DOS key codes.
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios keys = saved_;
      keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      keys.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
      keys.c_cc[VMIN] = 1;
      keys.c_cc[VTIME] = 0;
      if (::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0) {
        fromTerminal_ = true;
        SetTerminalRestore(STDIN_FILENO, saved_, STDERR_FILENO, "");
      }
    }
  }
  ~PlainDisplay() override { Stop(""); }

  void Show(const ConsoleState&) override {}
  int ReadKey() override {
    if (nextCode_ >= 0) return std::exchange(nextCode_, -1);
    int byte = NextByte(-1);
    if (!fromTerminal_ || byte < 0) return byte < 0 ? 27 : byte;  // end of input leaves
    if (byte == 10) return 13;
    if (byte != 27) return byte;
    return TerminalSequence();
  }
  void Stop(const std::string&) override {
    if (!fromTerminal_) return;
    fromTerminal_ = false;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    ClearTerminalRestore();
  }
  bool StreamsTranscript() const override { return true; }

 private:
  // Waits until a byte can be read, or for `waitMs` (-1: as long as it takes): false when none
  // came in time. A break ends the run, also one that came just before the wait: the wait
  // takes the break signal only while it waits, so none slips in between the check and it.
  static bool WaitForInput(int waitMs) {
    sigset_t interrupt, waitMask;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    for (;;) {
      ::pthread_sigmask(SIG_BLOCK, &interrupt, &waitMask);
      int ready = 0, err = 0;
      if (!BreakRequested()) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        timespec wait{waitMs / 1000, (waitMs % 1000) * 1000000L};
        ready = ::ppoll(&in, 1, waitMs < 0 ? nullptr : &wait, &waitMask);
        err = errno;
      }
      ::pthread_sigmask(SIG_SETMASK, &waitMask, nullptr);
      CheckBreak();
      if (ready >= 0) return ready > 0;
      // Another signal woke the wait; a wait that cannot be made leaves it to the read.
      if (err != EINTR) return true;
    }
  }

  // One byte, or -1 at the end of input or when none comes within `waitMs` (-1: wait).
  int NextByte(int waitMs) {
    while (!ended_) {
      if (!WaitForInput(waitMs)) return -1;
      unsigned char byte;
      ssize_t n = ::read(STDIN_FILENO, &byte, 1);
      if (n == 1) return byte;
      if (n < 0 && errno == EINTR) {
        CheckBreak();
        continue;
      }
      // A terminal that ends or fails to give keys has gone away: the same end as its
      // hang-up signal, whichever comes first.
      if (fromTerminal_ && (n == 0 || errno == EIO))
        HangUp();
      else if (n < 0 && errno != EBADF)
        RunTimeError(errno, FileOp::KeyRead, "standard input");
      ended_ = true;
    }
    return -1;
  }

  // After an Esc from a terminal: a lone Esc, or the sequence of a key. Keys the list does not
  // use become codes it ignores.
  int TerminalSequence() {
    const AfterEscape after = ReadAfterEscape([this](bool) { return NextByte(EscapeWaitMs); });
    if (after.What == AfterEscape::Kind::Followed) PutBack(after.Next);
    if (after.What != AfterEscape::Kind::Sequence) return 27;
    const DosKey key = DosKeyFor(KeyForSequence(after.Sequence));
    if (key.Second >= 0) nextCode_ = key.Second;
    return key.First;
  }

  // A byte read while looking for a sequence that turned out to be a key of its own.
  void PutBack(int byte) { nextCode_ = byte == 10 ? 13 : byte; }

  static constexpr int EscapeWaitMs = 25;
  bool ended_ = false;
  bool fromTerminal_ = false;
  termios saved_{};
  int nextCode_ = -1;  // the next code to hand out
};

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

void PrepareStandardStreams() {
  KeepStandardStreamsOpen();
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, reported as such
}

}  // namespace platform
