// The Windows console back end: shows the virtual console on a screen of its own and reads keys
// from the console's input records as DOS key codes. Every Show copies the virtual screen into
// that screen's window; rows that are as they were are not written again.
//
// One screen of its own, chosen by what the console supports. Where the output takes
// virtual-terminal sequences (conhost from Windows 10 on, Windows Terminal; wine on a terminal),
// the host's alternate screen: ESC[?1049h on the shell's buffer, drawn on through the same
// handle, and ESC[?1049l brings the shell's lines back (wine passes both on to the terminal,
// which keeps the lines wine never knew). Elsewhere (conhost without them) a screen buffer of
// Fortix's own, made active for the run; the shell's buffer comes back when it is made active
// again. Either way the cells that the shell's window showed at the start are written back
// before, for a host that does not repaint them itself (wine). FORTIX_CONSOLE_SCREEN=own or
// =alternate forces one, for tests; the alternate screen only where the console supports it.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console_hand_over.h"
#include "platform/console/console_records.h"
#include "platform/console/display.h"
#include "platform/console/key_delivery.h"
#include "platform/console/keyboard.h"
#include "platform/console/terminal_map.h"
#include "platform/fatal_signals.h"
#include "platform/handler_state.h"
#include "platform/win32/break_wait_win32.h"
#include "platform/win32/console_restore_win32.h"
#include "platform/win32/handler_state_win32.h"
#include "platform/win32/key_record_win32.h"

namespace platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the console's wide characters are UTF-16");

// The console has gone if this fails: no one to tell.
void WriteText(HANDLE console, const std::u16string& text) {
  DWORD written = 0;
  if (!text.empty())
    ::WriteConsoleW(console, reinterpret_cast<const wchar_t*>(text.data()),
                    static_cast<DWORD>(text.size()), &written, nullptr);
}

int Width(const SMALL_RECT& r) { return r.Right - r.Left + 1; }
int Height(const SMALL_RECT& r) { return r.Bottom - r.Top + 1; }

// A buffer no larger than its window, placed at its top: nothing of the list can scroll out
// of sight, and the host shows no scroll bars.
void FitBufferToWindow(HANDLE buffer) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(buffer, &info)) return;
  const SHORT columns = static_cast<SHORT>(Width(info.srWindow));
  const SHORT lines = static_cast<SHORT>(Height(info.srWindow));
  if (info.dwSize.X == columns && info.dwSize.Y == lines) return;
  const SMALL_RECT top{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(lines - 1)};
  ::SetConsoleWindowInfo(buffer, TRUE, &top);
  ::SetConsoleScreenBufferSize(buffer, COORD{columns, lines});
}

bool SameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

ConsoleHandOver& handOver = win32HandlerState.HandOver;

class ConsoleDisplay final : public SizeNoticeDisplay<ConsoleDisplay> {
 public:
  ConsoleDisplay(HANDLE input, DWORD inputMode, HANDLE output, DWORD outputMode)
      : input_(input), inputMode_(inputMode), output_(output), outputMode_(outputMode) {}
  ~ConsoleDisplay() override { Stop({}); }

  // False when the console cannot be taken over; it is then as it was.
  bool SetUp();
  void Show(const ConsoleState& console) override;
  void Stop(const std::string& finalText) override;
  bool StreamsTranscript() const override { return false; }

 private:
  friend SizeNoticeDisplay<ConsoleDisplay>;
  bool Stopped() const { return stopped_; }
  bool InputEnded() const { return inputEnded_; }
  void SaveShellWindow();
  void PutShellScreenBack();
  void Measure();
  void Draw();
  void WriteChangedRows(const std::vector<CHAR_INFO>& frame);
  std::optional<DosKey> NextKey(bool untilUsable);
  bool TooSmall() const { return FitFor(columns_, lines_) == Fit::TooSmall; }

  HANDLE input_;
  DWORD inputMode_;
  HANDLE output_;  // the shell's screen buffer
  DWORD outputMode_;
  HANDLE screen_ = INVALID_HANDLE_VALUE;  // ours, without the alternate screen
  bool alternateScreen_ = false;
  HANDLE target_ = INVALID_HANDLE_VALUE;  // what the list is drawn on: output_ or screen_
  CONSOLE_SCREEN_BUFFER_INFO shell_{};
  std::vector<CHAR_INFO> shellCells_;  // the shell's window at the start; empty: unknown
  CONSOLE_CURSOR_INFO shellCursor_{};
  bool shellCursorKnown_ = false;
  DWORD cursorSize_ = 25;
  bool noColor_ = false;
  SMALL_RECT window_{};
  int columns_ = 0, lines_ = 0;
  std::vector<CHAR_INFO> shown_;  // what our window shows, row after row; empty: unknown
  const ConsoleState* console_ = nullptr;
  unsigned long bells_ = 0;
  KeyRecordReader keyRecords_;
  bool inputEnded_ = false;
  std::atomic<bool> stopped_{true};
};

void ConsoleDisplay::SaveShellWindow() {
  const SMALL_RECT window = shell_.srWindow;
  const COORD size{static_cast<SHORT>(Width(window)), static_cast<SHORT>(Height(window))};
  shellCells_.resize(static_cast<std::size_t>(size.X) * static_cast<std::size_t>(size.Y));
  SMALL_RECT region = window;
  if (!::ReadConsoleOutputW(output_, shellCells_.data(), size, COORD{0, 0}, &region) ||
      region.Right != window.Right || region.Bottom != window.Bottom)
    shellCells_.clear();
}

// What FORTIX_CONSOLE_SCREEN asks for: "own", "alternate" or nothing.
std::string ForcedScreen() {
  const char* value = std::getenv("FORTIX_CONSOLE_SCREEN");
  return value != nullptr ? value : "";
}

bool ConsoleDisplay::SetUp() {
  if (!::GetConsoleScreenBufferInfo(output_, &shell_)) return false;
  shellCursorKnown_ = ::GetConsoleCursorInfo(output_, &shellCursor_) != 0;
  // Processed input off: Ctrl-C is a key record where the host delivers it as one, not a
  // signal; window input on: size changes come as records. No extended flags: quick edit and
  // insert mode stay as the user has them.
  if (!::SetConsoleMode(input_, ENABLE_WINDOW_INPUT)) return false;
  SaveShellWindow();
  alternateScreen_ =
      ForcedScreen() != "own" &&
      ::SetConsoleMode(output_, outputMode_ | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  if (alternateScreen_) {
    WriteText(output_, u"\x1b[?1049h");
    target_ = output_;
  } else {
    screen_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen_ != INVALID_HANDLE_VALUE) FitBufferToWindow(screen_);
    if (screen_ == INVALID_HANDLE_VALUE || !::SetConsoleActiveScreenBuffer(screen_)) {
      if (screen_ != INVALID_HANDLE_VALUE) ::CloseHandle(screen_);
      screen_ = INVALID_HANDLE_VALUE;
      ::SetConsoleMode(input_, inputMode_);
      return false;
    }
    target_ = screen_;
  }
  CONSOLE_CURSOR_INFO cursor;
  if (::GetConsoleCursorInfo(target_, &cursor)) cursorSize_ = cursor.dwSize;
  noColor_ = NoColorRequested();
  stopped_ = false;
  Measure();
  return true;
}

void ConsoleDisplay::Measure() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(target_, &info)) return;
  window_ = info.srWindow;
  columns_ = Width(window_);
  lines_ = Height(window_);
  shown_.clear();  // the host may have moved things about
}

void ConsoleDisplay::WriteChangedRows(const std::vector<CHAR_INFO>& frame) {
  const bool known = shown_.size() == frame.size();
  const COORD size{static_cast<SHORT>(columns_), static_cast<SHORT>(lines_)};
  bool failed = false;
  for (int line = 0; line < lines_; ++line) {
    const auto row = frame.begin() + static_cast<std::ptrdiff_t>(line) * columns_;
    if (known && std::equal(row, row + columns_, shown_.begin() + (row - frame.begin()), SameCell))
      continue;
    const SHORT y = static_cast<SHORT>(window_.Top + line);
    SMALL_RECT region{window_.Left, y, window_.Right, y};
    failed = !::WriteConsoleOutputW(target_, frame.data(), size, COORD{0, static_cast<SHORT>(line)},
                                    &region) ||
             failed;
  }
  // What a failed write left is unknown: the next Show writes everything.
  if (failed)
    shown_.clear();
  else
    shown_ = frame;
}

void ConsoleDisplay::Draw() {
  auto use = handOver.Use();
  if (stopped_ || columns_ <= 0 || lines_ <= 0) return;
  CHAR_INFO blank;
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = 0x07;
  std::vector<CHAR_INFO> frame(static_cast<std::size_t>(columns_) * lines_, blank);
  auto put = [&](int line, int column, char16_t c, WORD attributes) {
    CHAR_INFO& cell = frame[static_cast<std::size_t>(line) * columns_ + column];
    cell.Char.UnicodeChar = static_cast<wchar_t>(c);
    cell.Attributes = attributes;
  };
  const Fit fit = FitFor(columns_, lines_);
  int cursorLine = 0;
  if (fit == Fit::TooSmall) {
    const std::vector<std::u16string> rows = SizeNoticeRows(columns_, lines_);
    for (std::size_t line = 0; line < rows.size(); ++line)
      for (std::size_t column = 0; column < rows[line].size(); ++column)
        put(static_cast<int>(line), static_cast<int>(column), rows[line][column], 0x07);
  } else if (console_ != nullptr) {
    for (int line = 1; line <= lines_; ++line) {
      const int row = ScreenRowAt(line, fit);
      if (row == 0) continue;
      std::array<bool, ScreenColumns> highlighted{};
      if (noColor_) highlighted = HighlightedCells(*console_, row);
      for (int x = 1; x <= ScreenColumns; ++x) {
        const CellRecord cell =
            CellRecordFor(*console_, console_->At(x, row), highlighted[x - 1], noColor_);
        put(line - 1, x - 1, cell.Character, cell.Attributes);
      }
      if (row == console_->Y) cursorLine = line;
    }
  }
  WriteChangedRows(frame);
  const bool cursorShown =
      fit != Fit::TooSmall && console_ != nullptr && !console_->CursorHidden() && cursorLine != 0;
  if (cursorShown)
    ::SetConsoleCursorPosition(target_, COORD{static_cast<SHORT>(window_.Left + console_->X - 1),
                                              static_cast<SHORT>(window_.Top + cursorLine - 1)});
  const CONSOLE_CURSOR_INFO cursor{cursorSize_, cursorShown ? TRUE : FALSE};
  ::SetConsoleCursorInfo(target_, &cursor);
}

void ConsoleDisplay::Show(const ConsoleState& console) {
  auto use = handOver.Use();
  if (stopped_) return;
  console_ = &console;
  if (console.Bells != bells_) {
    bells_ = console.Bells;
    WriteText(target_, u"\a");
  }
  Draw();
}

// The next key; with `untilUsable`, none once a resize has made the window large enough.
std::optional<DosKey> ConsoleDisplay::NextKey(bool untilUsable) {
  for (;;) {
    if (BreakRequested()) return DosKey{3, -1, true};
    if (inputEnded_) {
      // The console has gone away: the same end as a hang-up, whichever comes first.
      HangUp();
      return DosKey{27};
    }
    if (std::optional<DosKey> key = keyRecords_.Pending()) return key;
    // The control handler sets the break event: a break that comes before the wait begins
    // is seen as well as one during it.
    const HANDLE events[] = {input_, BreakEvent()};
    const DWORD waited = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (waited == WAIT_OBJECT_0 + 1) continue;
    auto use = handOver.Use();
    if (stopped_) return DosKey{27};
    INPUT_RECORD record;
    DWORD count = 0;
    if (waited != WAIT_OBJECT_0 || !::ReadConsoleInputW(input_, &record, 1, &count)) {
      inputEnded_ = true;
      continue;
    }
    if (count == 0) continue;
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      // The shell's buffer is the user's: only ours is fitted to the window.
      if (!alternateScreen_) FitBufferToWindow(screen_);
      Measure();
      Draw();
      if (untilUsable && FitFor(columns_, lines_) != Fit::TooSmall) return std::nullopt;
      continue;
    }
    if (record.EventType != KEY_EVENT) continue;
    if (std::optional<DosKey> key = keyRecords_.Take(KeyRecordOf(record.Event.KeyEvent)))
      return key;
  }
}

void ConsoleDisplay::PutShellScreenBack() {
  if (!shellCells_.empty()) {
    const SMALL_RECT window = shell_.srWindow;
    SMALL_RECT region = window;
    ::WriteConsoleOutputW(
        output_, shellCells_.data(),
        COORD{static_cast<SHORT>(Width(window)), static_cast<SHORT>(Height(window))},
        COORD{0, 0}, &region);
    // A host with one cursor for all buffers (a terminal behind it) would start the final text
    // where ours was left.
    ::SetConsoleCursorPosition(output_, shell_.dwCursorPosition);
  }
  if (alternateScreen_) WriteText(output_, u"\x1b[?1049l");
}

void ConsoleDisplay::Stop(const std::string& finalText) {
  auto use = handOver.Use();
  if (stopped_.exchange(true)) return;
  handlerState.Terminal.store(nullptr);
  ClearConsoleRestore();
  if (!alternateScreen_) {
    ::SetConsoleActiveScreenBuffer(output_);
    ::CloseHandle(screen_);
  }
  PutShellScreenBack();
  // Set again, not trusted to have stayed: wine keeps one cursor for all buffers, and would
  // leave the shell's hidden after a run that ended on a screen without it; the alternate
  // screen was drawn on through the shell's own handle.
  if (shellCursorKnown_) ::SetConsoleCursorInfo(output_, &shellCursor_);
  ::SetConsoleMode(output_, outputMode_);
  ::SetConsoleMode(input_, inputMode_);
  std::u16string text = Utf16(finalText);
  if (!text.empty() && text.back() != u'\n') text += u'\n';
  WriteText(output_, text);
}

void StopRunning() {
  auto use = handOver.Use();
  if (Display* display = handlerState.Terminal.load()) display->Stop({});
}

// A run that a crash or the console's closing ends still leaves a usable console: from their
// handler, this waits for the program's thread to leave its console call and keeps the console
// from it to the end.
void StopForHandler() {
  handOver.Take();
  if (Display* display = handlerState.Terminal.load()) display->Stop({});
}

}  // namespace

bool HaveTerminalBackEnd() { return true; }
const char* TerminalBackEndName() { return "Win32 console"; }

std::unique_ptr<Display> StartTerminalDisplay() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD inputMode = 0, outputMode = 0;
  // A redirected stream is no console: plain mode.
  if (!::GetConsoleMode(input, &inputMode) || !::GetConsoleMode(output, &outputMode))
    return nullptr;
  auto display = std::make_unique<ConsoleDisplay>(input, inputMode, output, outputMode);
  if (!display->SetUp()) return nullptr;
  StopAtExit(StopRunning);
  handlerState.Terminal.store(display.get());
  SetConsoleRestore(StopForHandler);
  return display;
}

}  // namespace platform
