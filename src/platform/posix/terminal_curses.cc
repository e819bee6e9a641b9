// The terminal back end: shows the virtual console through ncursesw and reads keys as DOS key
// codes. It keeps no screen of its own: every Show copies the virtual screen into the curses
// window, and curses sends only the cells that changed.
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>

#include "platform/console/display.h"
#include "platform/console/escape_sequence.h"
#include "platform/console/key_delivery.h"
#include "platform/console/keyboard.h"
#include "platform/console/terminal_map.h"
#include "platform/fatal_signals.h"
#include "platform/files/write_all.h"
#include "platform/handler_state.h"
#include "platform/posix/provide_curses.h"
#include "platform/posix/terminal_restore_posix.h"

namespace platform {
namespace {

constexpr int kEscapeDelayMs = 25;
// A curses key (KEY_...) read while looking for a sequence: no character of one.
constexpr int CursesKeyBeyondCharacters = 0x110000;

// The curses key code of a key that a known sequence stands for.
int CursesKeyFor(NamedKey key) {
  switch (key) {
    case NamedKey::Up: return KEY_UP;
    case NamedKey::Down: return KEY_DOWN;
    case NamedKey::Left: return KEY_LEFT;
    case NamedKey::Right: return KEY_RIGHT;
    case NamedKey::PageUp: return KEY_PPAGE;
    case NamedKey::PageDown: return KEY_NPAGE;
    case NamedKey::Home: return KEY_HOME;
    case NamedKey::End: return KEY_END;
    case NamedKey::Insert: return KEY_IC;
    case NamedKey::Delete: return KEY_DC;
    case NamedKey::BackTab: return KEY_BTAB;
    case NamedKey::Enter: return KEY_ENTER;
    case NamedKey::Backspace: return KEY_BACKSPACE;
    case NamedKey::Other: return 0;
    default: break;
  }
  return KEY_F(1) + (static_cast<int>(key) - static_cast<int>(NamedKey::F1));
}

NamedKey NamedKeyFor(int key) {
  switch (key) {
    case KEY_UP:
      return NamedKey::Up;
    case KEY_DOWN:
      return NamedKey::Down;
    case KEY_LEFT:
      return NamedKey::Left;
    case KEY_RIGHT:
      return NamedKey::Right;
    case KEY_PPAGE:
    case KEY_A3:
      return NamedKey::PageUp;
    case KEY_NPAGE:
    case KEY_C3:
      return NamedKey::PageDown;
    case KEY_HOME:
    case KEY_A1:
      return NamedKey::Home;
    case KEY_END:
    case KEY_C1:
      return NamedKey::End;
    case KEY_IC:
      return NamedKey::Insert;
    case KEY_DC:
      return NamedKey::Delete;
    case KEY_BTAB:
      return NamedKey::BackTab;
    case KEY_ENTER:
      return NamedKey::Enter;
    case KEY_BACKSPACE:
      return NamedKey::Backspace;
  }
  if (key >= KEY_F(1) && key <= KEY_F(12))
    return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (key - KEY_F(1)));
  return NamedKey::Other;
}

// A capability string, or "" when the terminal lacks it.
std::string Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// Where AppendExpanded puts what tputs gives it, while Expanded runs: tputs hands its callback
// nothing but the byte.
std::string* expandInto = nullptr;
int AppendExpanded(int c) {
  expandInto->push_back(static_cast<char>(c));
  return c;
}

// A capability as the terminal must get it, for output that does not go through curses. Its
// padding ("$<50>" in vt100's clear) is terminfo's notation, not bytes for the terminal: tputs
// turns it into the pad characters the line speed needs, or into nothing.
std::string Expanded(const char* name) {
  std::string raw = Capability(name);
  std::string out;
  if (raw.empty()) return out;
  expandInto = &out;
  tputs(raw.c_str(), 1, AppendExpanded);
  expandInto = nullptr;
  return out;
}

// A terminal we can draw on: known to terminfo and able to place the cursor. TERM=dumb, a
// printing terminal or an unknown type is not one.
bool CanDrawOn(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) return false;
  bool usable = !Capability("cup").empty() && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  del_curterm(cur_term);
  return usable;
}

class TerminalDisplay final : public SizeNoticeDisplay<TerminalDisplay> {
 public:
  TerminalDisplay(SCREEN* screen, const termios& shellMode, bool utf8)
      : screen_(screen), shellMode_(shellMode), utf8_(utf8), pairs_(0) {}
  ~TerminalDisplay() override { Stop({}); }

  void SetUp();
  void Show(const ConsoleState& console) override;
  void Stop(const std::string& finalText) override;
  bool StreamsTranscript() const override { return false; }

 private:
  friend SizeNoticeDisplay<TerminalDisplay>;
  bool Stopped() const { return stopped_; }
  bool InputEnded() const { return inputEnded_; }
  void Draw();
  void DrawRow(int line, int row);
  cchar_t CellCharacter(const Cell& cell, bool highlighted);
  short PairFor(int fg, int bg);
  std::optional<DosKey> NextKey(bool untilUsable);
  bool TooSmall() const { return FitFor(COLS, LINES) == Fit::TooSmall; }
  DosKey AfterEscape();
  void WaitForInput(const sigset_t& waitMask);

  SCREEN* screen_;
  termios shellMode_;
  bool utf8_;
  ColorMode colorMode_ = ColorMode::None;
  bool startColorsAsDefault_ = false;
  PairTable pairs_;
  bool alternateScreen_ = false;
  std::string clearScreen_;
  const ConsoleState* console_ = nullptr;
  unsigned long bells_ = 0;
  bool inputEnded_ = false;
  bool stopped_ = false;
};

void TerminalDisplay::SetUp() {
  raw();  // Ctrl-C comes as a key; Ctrl-S and Ctrl-Q do not stop the output
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscapeDelayMs);
  // Sequences the terminfo entry may not list, or lists in the other cursor-key mode: without
  // them such a key would arrive as Esc and its tail.
  for (const KnownSequence& known : KnownSequences())
    if (key_defined(known.Bytes) == 0) define_key(known.Bytes, CursesKeyFor(known.Key));

  bool noColor = NoColorRequested();
  bool colors = !noColor && has_colors() && start_color() == OK;
  if (colors) {
    startColorsAsDefault_ = use_default_colors() == OK;
    pairs_ = PairTable(COLOR_PAIRS);
  }
  colorMode_ = ColorModeFor(colors, colors ? COLORS : 0, noColor);

  alternateScreen_ = !Capability("rmcup").empty();
  // Expanded now: Stop writes it after curses has let go of the terminal.
  clearScreen_ = Expanded("clear");
  // For a signal handler: what endwin would send, without curses.
  std::string restore = "\r";
  for (const char* capability : {"rmkx", "sgr0", "op", "cnorm"}) restore += Expanded(capability);
  restore += alternateScreen_ ? Expanded("rmcup") : clearScreen_;
  SetTerminalRestore(STDIN_FILENO, shellMode_, STDOUT_FILENO, restore);
}

short TerminalDisplay::PairFor(int fg, int bg) {
  PairTable::Pair pair = pairs_.For(fg, bg);
  if (pair.New)
    init_pair(static_cast<short>(pair.Number), static_cast<short>(fg), static_cast<short>(bg));
  return static_cast<short>(pair.Number);
}

cchar_t TerminalDisplay::CellCharacter(const Cell& cell, bool highlighted) {
  CellStyle style = StyleFor(*console_, cell, highlighted, colorMode_, startColorsAsDefault_);
  attr_t attributes = A_NORMAL;
  if (style.Bold) attributes |= A_BOLD;
  if (style.Reverse) attributes |= A_REVERSE;
  short pair = style.TerminalColors ? 0 : PairFor(style.Fg, style.Bg);
  char32_t shown = ShownCharacter(*console_, cell.Ch);
  wchar_t text[2] = {static_cast<wchar_t>(shown), L'\0'};
  if (!utf8_ || ::wcwidth(text[0]) != 1) {
    NarrowShape narrow = NarrowShapeFor(shown);
    if (narrow.Acs != 0) {
      text[0] = static_cast<unsigned char>(narrow.Acs);
      attributes |= A_ALTCHARSET;
    } else {
      text[0] = static_cast<unsigned char>(narrow.Ascii);
    }
  }
  cchar_t result;
  setcchar(&result, text, attributes, pair, nullptr);
  return result;
}

void TerminalDisplay::DrawRow(int line, int row) {
  std::array<bool, ScreenColumns> highlighted{};
  if (colorMode_ == ColorMode::None) highlighted = HighlightedCells(*console_, row);
  cchar_t cells[ScreenColumns];
  for (int x = 1; x <= ScreenColumns; ++x)
    cells[x - 1] = CellCharacter(console_->At(x, row), highlighted[x - 1]);
  mvwadd_wchnstr(stdscr, line - 1, 0, cells, ScreenColumns);
}

void TerminalDisplay::Draw() {
  werase(stdscr);
  Fit fit = FitFor(COLS, LINES);
  if (fit == Fit::TooSmall || console_ == nullptr) {
    if (fit == Fit::TooSmall) {
      mvwaddstr(stdscr, 0, 0, SizeNotice(COLS, LINES, utf8_).c_str());
      // Below the first line wherever a narrow terminal wrapped it.
      int next = getcury(stdscr) + 1;
      if (next < LINES) mvwaddstr(stdscr, next, 0, SizeNoticeKeys);
    }
    curs_set(0);
  } else {
    int cursorLine = 0;
    for (int line = 1; line <= LINES; ++line) {
      int row = ScreenRowAt(line, fit);
      if (row == 0) continue;
      DrawRow(line, row);
      if (row == console_->Y) cursorLine = line;
    }
    if (console_->CursorHidden() || cursorLine == 0) {
      curs_set(0);
    } else {
      wmove(stdscr, cursorLine - 1, console_->X - 1);
      curs_set(1);
    }
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalDisplay::Show(const ConsoleState& console) {
  if (stopped_) return;
  console_ = &console;
  if (console.Bells != bells_) {
    bells_ = console.Bells;
    beep();
  }
  Draw();
}

void TerminalDisplay::WaitForInput(const sigset_t& waitMask) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(STDIN_FILENO, &readable);
  // The break and resize signals are blocked everywhere else in the key read, so one that
  // arrives just before the wait still wakes it.
  int ready = ::pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, nullptr, &waitMask);
  if (ready <= 0) return;
  int waiting = 0;
  // Readable with nothing to read: the terminal has hung up.
  if (::ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0) inputEnded_ = true;
}

// After Esc: when more characters came with it at once, it was a key sequence that curses
// does not know (or Alt with a key), which is swallowed whole and ignored; a lone Esc is Esc.
DosKey TerminalDisplay::AfterEscape() {
  bool resized = false;
  const platform::AfterEscape after = ReadAfterEscape([&](bool first) {
    wtimeout(stdscr, first ? 0 : kEscapeDelayMs);
    wint_t next;
    const int got = wget_wch(stdscr, &next);
    if (got == KEY_CODE_YES && next == KEY_RESIZE) resized = true;
    // A key of its own ends a sequence; right after the Esc it is Alt with that key.
    if (got == KEY_CODE_YES) return first && !resized ? CursesKeyBeyondCharacters : -1;
    return got == OK ? static_cast<int>(next) : -1;
  });
  if (resized) {
    clearok(curscr, TRUE);
    Draw();
  }
  return after.What == platform::AfterEscape::Kind::Alone ? DosKey{27} : DosKeyFor(NamedKey::Other);
}

// The next key; with `untilUsable`, none once a resize has made the terminal large enough.
std::optional<DosKey> TerminalDisplay::NextKey(bool untilUsable) {
  sigset_t blocked, waitMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGWINCH);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &waitMask);
  std::optional<DosKey> key;
  for (;;) {
    if (BreakRequested()) {
      key = {3, -1, true};
      break;
    }
    if (inputEnded_) {
      // The terminal has gone away: the same end as its hang-up signal, whichever comes
      // first; where that signal is ignored, no one can answer any more and the run leaves
      // without changes.
      HangUp();
      key = {27};
      break;
    }
    wint_t typed;
    wtimeout(stdscr, 0);
    int got = wget_wch(stdscr, &typed);
    if (got == KEY_CODE_YES && typed == KEY_RESIZE) {
      clearok(curscr, TRUE);  // the terminal may have moved things about
      Draw();
      if (untilUsable && FitFor(COLS, LINES) != Fit::TooSmall) break;
      continue;
    }
    if (got == KEY_CODE_YES) {
      key = DosKeyFor(NamedKeyFor(static_cast<int>(typed)));
      break;
    }
    if (got == OK) {
      key = typed == 27 ? AfterEscape() : DosKeyFor(static_cast<char32_t>(typed));
      break;
    }
    WaitForInput(waitMask);
  }
  ::pthread_sigmask(SIG_SETMASK, &waitMask, nullptr);
  return key;
}

void TerminalDisplay::Stop(const std::string& finalText) {
  if (stopped_) return;
  stopped_ = true;
  handlerState.Terminal.store(nullptr);
  keypad(stdscr, FALSE);
  endwin();
  ClearTerminalRestore();
  delscreen(screen_);
  // A terminal without an alternate screen still shows the selection screen: start the final
  // text on a clean one, as the console does.
  std::string out = alternateScreen_ ? std::string() : clearScreen_;
  out += utf8_ ? finalText : NarrowText(finalText);
  if (!finalText.empty() && finalText.back() != '\n') out += '\n';
  WriteAllTo(StandardOutput(), out);  // the terminal has gone if this fails: no one to tell
}

void StopRunning() {
  if (Display* display = handlerState.Terminal.load()) display->Stop({});
}

}  // namespace

bool HaveTerminalBackEnd() { return true; }
const char* TerminalBackEndName() { return "ncursesw"; }

std::unique_ptr<Display> StartTerminalDisplay() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return nullptr;
  termios shellMode;
  if (::tcgetattr(STDIN_FILENO, &shellMode) != 0) return nullptr;
  // Only the character type: curses needs it for wide characters, and nothing else in the
  // program depends on the locale.
  std::setlocale(LC_CTYPE, "");
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!CanDrawOn(STDOUT_FILENO)) return nullptr;
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) return nullptr;
  set_term(screen);
  auto display = std::make_unique<TerminalDisplay>(screen, shellMode, utf8);
  display->SetUp();
  StopAtExit(StopRunning);
  handlerState.Terminal.store(display.get());
  return display;
}

}  // namespace platform
