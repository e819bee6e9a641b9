// Plain mode on Windows: keys from standard input, one byte each, in binary; or from a console
// when only the output is redirected, its key events turned into DOS key codes.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "platform/console/console_records.h"
#include "platform/console/display.h"
#include "platform/console/keyboard.h"
#include "platform/fatal_signals.h"
#include "platform/run_end.h"
#include "platform/win32/break_wait_win32.h"
#include "platform/win32/key_record_win32.h"

namespace platform {
namespace {

class PlainDisplay final : public Display {
 public:
  PlainDisplay() : input_(GetStdHandle(STD_INPUT_HANDLE)) {
    if (GetConsoleMode(input_, &savedMode_) && SetConsoleMode(input_, 0)) fromConsole_ = true;
  }
  ~PlainDisplay() override { Stop(""); }

  void Show(const ConsoleState&) override {}
  int ReadKey() override {
    if (nextCode_ >= 0) return std::exchange(nextCode_, -1);
    return fromConsole_ ? ConsoleKey() : StreamByte();
  }
  void Stop(const std::string&) override {
    if (!fromConsole_) return;
    fromConsole_ = false;
    SetConsoleMode(input_, savedMode_);
  }
  bool StreamsTranscript() const override { return true; }

 private:
  // The next byte of a pipe or a file; its end (or a closed stream) counts as Esc.
  int StreamByte() {
    while (!ended_) {
      unsigned char byte;
      DWORD got = 0;
      if (ReadBreakably(input_, &byte, 1, &got)) {
        if (got == 1) return byte;
        ended_ = true;
        break;
      }
      const DWORD error = GetLastError();
      if (error == ERROR_OPERATION_ABORTED) {  // woken for a Ctrl-Break
        CheckBreak();
        continue;
      }
      if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF &&
          error != ERROR_INVALID_HANDLE) {
        errno = EIO;
        RunTimeError(EIO, FileOp::KeyRead, "standard input");
      }
      ended_ = true;
    }
    return 27;
  }

  // The next key of the console as a DOS key code, by the rules of the console back end.
  int ConsoleKey() {
    for (;;) {
      CheckBreak();
      std::optional<DosKey> key = keyRecords_.Pending();
      if (!key) {
        const HANDLE events[] = {input_, BreakEvent()};
        const DWORD waited = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (waited == WAIT_OBJECT_0 + 1) continue;  // a break: seen at the top
        INPUT_RECORD record;
        DWORD got = 0;
        if (waited != WAIT_OBJECT_0 || !ReadConsoleInputW(input_, &record, 1, &got)) {
          HangUp();  // the console has gone away
          return 27;
        }
        if (got == 0 || record.EventType != KEY_EVENT) continue;
        key = keyRecords_.Take(KeyRecordOf(record.Event.KeyEvent));
        if (!key) continue;
      }
      if (key->Break) {
        RequestBreak();
        CheckBreak();
      }
      if (key->Second >= 0) nextCode_ = key->Second;
      return key->First;
    }
  }

  HANDLE input_;
  DWORD savedMode_ = 0;
  bool fromConsole_ = false;
  bool ended_ = false;
  int nextCode_ = -1;
  KeyRecordReader keyRecords_;
};

}  // namespace

std::unique_ptr<Display> MakePlainDisplay() { return std::make_unique<PlainDisplay>(); }

void PrepareStandardStreams() {
  // Every byte as it is: no CR added before a LF, no end at a Ctrl-Z.
  for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
}

}  // namespace platform
