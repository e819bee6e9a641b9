#include "platform/console/console.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/console/codepage.h"
#include "platform/console/display.h"
#include "platform/console/keyboard.h"
#include "platform/console/transcript.h"
#include "platform/run_end.h"

namespace platform {
namespace {

ConsoleState state;

bool WholeScreen() {
  return state.Left == 1 && state.Top == 1 && state.Right == ScreenColumns &&
         state.Bottom == ScreenRows;
}

Cell& CellAt(int column, int row) { return state.Cells[(row - 1) * ScreenColumns + column - 1]; }

void BlankRow(int row) {
  for (int x = state.Left; x <= state.Right; ++x) CellAt(x, row) = Cell{' ', state.Fg, state.Bg};
}

void ScrollUp() {
  for (int y = state.Top; y < state.Bottom; ++y)
    std::copy_n(&CellAt(state.Left, y + 1), state.Right - state.Left + 1, &CellAt(state.Left, y));
  BlankRow(state.Bottom);
}

void NextRow() {
  if (state.Y < state.Bottom)
    ++state.Y;
  else
    ScrollUp();
}

// The codes that act instead of showing a glyph.
constexpr bool Acts(std::uint8_t code) { return code == 7 || code == 8 || code == 10 || code == 13; }

void LineFeed() {
  if (WholeScreen()) TranscriptLineEnd(state.Y);
  NextRow();
}

}  // namespace

const ConsoleState& Console() { return state; }

void StartConsole() {
  state = ConsoleState{};
  state.Cells.fill(Cell{});
  TranscriptReset();
}

void SetTextWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > ScreenColumns || bottom > ScreenRows || left > right ||
      top > bottom)
    return;
  if (WholeScreen()) TranscriptFlushRow();
  state.Left = left;
  state.Top = top;
  state.Right = right;
  state.Bottom = bottom;
  state.X = left;
  state.Y = top;
}

void ClearWindow() {
  CheckBreak();
  if (WholeScreen()) TranscriptCleared();
  for (int y = state.Top; y <= state.Bottom; ++y) BlankRow(y);
  state.X = state.Left;
  state.Y = state.Top;
}

void PlaceCursor(int column, int row) {
  int x = state.Left + column - 1;
  int y = state.Top + row - 1;
  if (column < 1 || row < 1 || x > state.Right || y > state.Bottom) return;
  if (WholeScreen() && y != state.Y) TranscriptFlushRow();
  state.X = x;
  state.Y = y;
}

int CursorColumn() { return state.X - state.Left + 1; }
int CursorRow() { return state.Y - state.Top + 1; }

void SetTextColor(int color) { state.Fg = static_cast<std::uint8_t>(color & 15); }
void SetBackground(int color) { state.Bg = static_cast<std::uint8_t>(color & 7); }

void WriteChar(std::uint8_t code) {
  CheckBreak();
  switch (code) {
    case 7:
      ++state.Bells;
      return;
    case 8:
      if (state.X > state.Left) --state.X;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      state.X = state.Left;
      return;
    default:
      break;
  }
  CellAt(state.X, state.Y) = Cell{code, state.Fg, state.Bg};
  bool whole = WholeScreen();
  if (whole) TranscriptWrote(state.Y);
  if (state.X < state.Right) {
    ++state.X;
    return;
  }
  if (whole) TranscriptWrapped(state.Y);
  state.X = state.Left;
  NextRow();
}

void WriteText(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // A run of shown characters that ends short of the window's last column needs neither a
    // wrap nor a scroll: it is stored in one go, with what WriteChar does for each of them.
    const std::size_t room = std::min(static_cast<std::size_t>(state.Right - state.X), n - i);
    std::size_t run = 0;
    while (run < room && !Acts(p[i + run])) ++run;
    if (run == 0) {
      WriteChar(p[i++]);
      continue;
    }
    CheckBreak();
    Cell* cell = &CellAt(state.X, state.Y);
    for (std::size_t k = 0; k < run; ++k) cell[k] = Cell{p[i + k], state.Fg, state.Bg};
    if (WholeScreen()) TranscriptWrote(state.Y);
    state.X += static_cast<int>(run);
    i += run;
  }
}

void WriteLine(std::string_view text) {
  WriteText(text);
  WriteChar(13);
  WriteChar(10);
}

void SetStartMode() {
  CheckBreak();
  if (WholeScreen()) TranscriptFlushRow();
  state.Left = 1;
  state.Top = 1;
  state.Right = ScreenColumns;
  state.Bottom = ScreenRows;
  state.Fg = state.StartFg;
  state.Bg = state.StartBg;
  state.UserGlyphs.fill(std::nullopt);
  state.CursorStart = 6;
  ClearWindow();
}

void LoadUserGlyphs(std::uint8_t first, std::span<const Glyph> glyphs) {
  for (std::size_t i = 0; i < glyphs.size() && first + i < 256; ++i)
    state.UserGlyphs[first + i] = glyphs[i];
}

void SetCursorShape(std::uint8_t startLine) { state.CursorStart = startLine; }

int ReadKey() {
  CheckBreak();
  CurrentDisplay().Show(state);
  int code = CurrentDisplay().ReadKey();
  CheckBreak();
  return code;
}

char32_t ShownCharacter(const ConsoleState& console, std::uint8_t code) {
  if (const auto& glyph = console.UserGlyphs[code]) return glyph->StandIn;
  return Cp437ToUnicode(code);
}

}  // namespace platform
