// The rules by which the terminal back end shows the virtual console and turns terminal keys into
// DOS key codes. Pure functions, free of curses, so they can be tested without a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/colors.h"
#include "platform/console/console.h"

namespace platform {

// --- Colours ---

// A PC colour number (0-15: black, blue, green, cyan, red, magenta, brown, light grey, then the
// bright ones) as the ANSI colour number that terminals and curses use (black, red, green,
// yellow, blue, magenta, cyan, white, then bright). The bright half keeps its +8.
int AnsiColor(int pcColor);

enum class ColorMode {
  None,     // NO_COLOR, or a terminal without colours
  Eight,    // bright text colours are shown as bold
  Sixteen,  // bright text colours are colours 8-15
};
ColorMode ColorModeFor(bool hasColors, int colors, bool noColor);

// How one cell is drawn. Without colour the highlight role's colour is shown in reverse video;
// see HighlightedCells.
struct CellStyle {
  bool TerminalColors = true;  // the terminal's own foreground and background
  int Fg = 0, Bg = 0;          // ANSI numbers, when not TerminalColors
  bool Bold = false;
  bool Reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// A redefined code whose glyph is bold shows bold. `startColorsAsDefault`: the console's
// start-up colours (light grey on black) stand for the colours in force when the program
// started, which on a terminal are its own default colours.
CellStyle StyleFor(const ConsoleState& console, const Cell& cell, bool highlighted, ColorMode mode,
                   bool startColorsAsDefault);

// Without colour, which cells of a screen row are shown in reverse video: every stretch of cells
// in the highlight colour, cut at line-drawing characters (the frame), that shows at least one
// character other than a blank, together with the blanks on its background between it and the
// frame. So the whole current list line is one reverse bar from frame edge to frame edge, as
// wide after a flip as before, each key name of the hint bar is reversed, and the frame and
// blank rows of the list area are not.
std::array<bool, ScreenColumns> HighlightedCells(const ConsoleState& console, int row);

// Colour pairs, handed out as colour combinations first appear, so that even a terminal with
// 64 pairs can show every combination the program uses. Pair 0 (the terminal's colours) is
// never handed out; 0 means the table is full.
class PairTable {
 public:
  explicit PairTable(int pairsAvailable) : available_(pairsAvailable) {}
  struct Pair {
    int Number;
    bool New;  // the caller defines it before use
  };
  Pair For(int ansiFg, int ansiBg);

 private:
  int available_;
  int used_ = 0;
  std::array<std::int16_t, 16 * 16> numbers_{};
};

// --- Characters ---

// A character as a terminal without UTF-8 shows it: a line-drawing character of the terminal's
// alternate character set, named by its VT100 letter ('l' upper-left corner, 'q' horizontal
// line, ...), with `Ascii` for output outside curses; or only `Ascii`.
struct NarrowShape {
  char Acs = 0;  // 0: none
  char Ascii = '?';
  bool operator==(const NarrowShape&) const = default;
};
NarrowShape NarrowShapeFor(char32_t c);

// UTF-8 text with every character replaced by the ASCII of its narrow shape, for printing the
// final screen text to a terminal whose locale is not UTF-8. Line ends are kept.
std::string NarrowText(std::string_view utf8);

// --- Size ---

// How the 80 x 25 screen fits the terminal: at least 80 x 25 shows it at the top left; 80 x 24
// shows screen row 25 (the hint bar) on the last row in place of row 24, which the selection
// screen does not use; anything smaller shows only the size notice.
enum class Fit { Whole, WithoutRow24, TooSmall };
Fit FitFor(int columns, int lines);

// The screen row (1-25) shown on terminal row `line` (1-based), or 0 for none.
int ScreenRowAt(int line, Fit fit);

// "needs 80 × 24, have W × H", with an x in place of × when the terminal is not UTF-8.
std::string SizeNotice(int columns, int lines, bool utf8);
// The notice's second line: how to leave while it shows.
inline constexpr const char* SizeNoticeKeys = "Esc leaves without changes, Ctrl-C stops";

// --- Keys ---

// Terminal keys that are not characters, as the back end recognises them.
enum class NamedKey {
  Up,
  Down,
  Left,
  Right,
  PageUp,
  PageDown,
  Home,
  End,
  Insert,
  Delete,
  BackTab,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Enter,      // the keypad's Enter
  Backspace,  // when the terminal sends it as a key of its own
  Other,      // any other key the terminal reports
};

// The DOS codes of one key: one code, or 0 followed by a scan code. `Break` is Ctrl-C.
struct DosKey {
  int First = 0;
  int Second = -1;  // -1: a plain key
  bool Break = false;
  bool operator==(const DosKey&) const = default;
};

// The scan code delivered after 0 for keys that DOS does not know; the key loop ignores it.
inline constexpr int UnknownScanCode = 0;

DosKey DosKeyFor(NamedKey key);
// A typed character: CR and LF are Enter (13), Ctrl-C is Break, other ASCII is itself, and a
// character of code page 437 is its code there; anything else is an unknown extended key.
DosKey DosKeyFor(char32_t c);

}  // namespace platform
