// The virtual 80 x 25 text console: the one source of truth for what the screen shows. Screen
// code draws into it with the operations of a PC text-mode console; back ends only show it.
//
// Semantics: the text window is a rectangle given by 1-based inclusive corners; setting it moves
// the cursor to its top-left cell, and one that does not fit the screen or whose corners are in
// the wrong order is ignored. Character output shows the character at the cursor and moves right;
// past the window's last column it goes to the first column of the next row; below the last row
// the window scrolls up one row and its new bottom row is blanked. Codes 7, 8, 10 and 13 act
// (bell, backspace, line feed, carriage return); every other code, 0 included, shows its glyph.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/console/colors.h"
#include "platform/console/transcript.h"

namespace platform {

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;

struct Cell {
  std::uint8_t Ch = ' ';
  std::uint8_t Fg = role::PlainText;        // text colour 0-15
  std::uint8_t Bg = role::PlainBackground;  // background colour 0-7
  bool operator==(const Cell&) const = default;
};

// A user glyph for the character generator. No display loads bitmaps, so a glyph is what every
// one shows in its place: the stand-in character, bold or not.
struct Glyph {
  char32_t StandIn;
  bool Bold;
};

struct ConsoleState {
  std::array<Cell, ScreenColumns * ScreenRows> Cells;
  int Left = 1, Top = 1, Right = ScreenColumns, Bottom = ScreenRows;  // text window
  int X = 1, Y = 1;                                                  // cursor, screen cells
  std::uint8_t Fg = role::PlainText, Bg = role::PlainBackground;
  std::array<std::optional<Glyph>, 256> UserGlyphs;  // redefined codes; empty = standard shape
  std::uint8_t CursorStart = 6;                       // bit 5 of the start line hides it
  std::uint8_t StartFg = role::PlainText, StartBg = role::PlainBackground;
  unsigned long Bells = 0;  // bell characters written, for back ends that sound them

  const Cell& At(int column, int row) const { return Cells[(row - 1) * ScreenColumns + column - 1]; }
  bool CursorHidden() const { return (CursorStart & 0x20) != 0; }
};

// How a display without a loadable character generator shows a code: the stand-in of a user
// glyph, or the standard code-page-437 shape.
char32_t ShownCharacter(const ConsoleState& console, std::uint8_t code);

class Display;

// The console of one run: the screen model, the display that shows it and gives keys, and the
// transcript of whole-screen output. The driver makes one and hands it to whatever draws.
class Console {
 public:
  // The scripted display with no keys, until StartPlatform or UseDisplay.
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  const ConsoleState& State() const { return state_; }

  // Start-up: an 80 x 25 colour text mode (mode 3), light grey on black, blank, whole-screen
  // window, standard font and cursor. Also used by tests to reset the console.
  void Start();

  void SetTextWindow(int left, int top, int right, int bottom);
  void ClearWindow();
  void PlaceCursor(int column, int row);  // window-relative, 1-based; outside the window: ignored
  int CursorColumn() const;               // window-relative
  int CursorRow() const;                  // window-relative
  void SetTextColor(int color);           // 0-15
  void SetBackground(int color);          // 0-7

  void WriteChar(std::uint8_t code);
  void WriteText(std::string_view text);
  void WriteLine(std::string_view text = {});  // the text, then CR and LF

  // Sets the video mode recorded at start-up again: the screen is cleared, the standard font
  // and cursor shape come back, the whole screen is the text window and the start-up colours
  // are set.
  void SetStartMode();

  // Video BIOS services: load user glyphs from code `first` on (only those codes change), and
  // set the cursor shape. Only the start line's hide bit shows anywhere, so the end line is not
  // kept.
  void LoadUserGlyphs(std::uint8_t first, std::span<const Glyph> glyphs);
  void SetCursorShape(std::uint8_t startLine);

  // One key code; waits when none is pending. An extended key comes as 0, then its scan code.
  int ReadKey();

  // Starts the console with the display that fits the standard streams; `allowTerminal` false
  // forces plain mode. The handlers come first (RunGuard), so that curses finds them in place
  // and keeps its own, which end the process with exit code 1, out.
  void StartPlatform(bool allowTerminal);
  // Shows the last screen, restores the terminal and flushes the transcript. Idempotent; a
  // failing flush of standard output ends the run as a run-time error unless `quiet` is set.
  void StopPlatform(bool quiet = false);

  void UseDisplay(std::unique_ptr<Display> display);
  // The display's WaitForUsableScreen; a Ctrl-C there ends the run as Ctrl-Break.
  bool WaitForUsableScreen();

  // What the screen shows since it was last cleared, as the transcript has it; and the pending
  // row written out (see Transcript::Finish).
  const std::string& TranscriptSinceClear() const { return transcript_.SinceClear(); }
  void FinishTranscript(bool quiet) { transcript_.Finish(quiet); }

 private:
  bool WholeScreen() const;
  Cell& CellAt(int column, int row);
  void BlankRow(int row);
  void ScrollUp();
  void NextRow();
  void LineFeed();

  ConsoleState state_;
  Transcript transcript_;
  std::unique_ptr<Display> display_;
  bool started_ = false;  // by StartPlatform, until StopPlatform
};

}  // namespace platform
