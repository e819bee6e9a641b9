/*
 * Drawing calls change one grid of cells, a text window and a cursor, all in state_; the display
 * sees none of it until ReadKey hands it the whole state. The cursor is held in screen cells, and
 * public calls convert from window-relative positions. While the window covers the whole screen,
 * the same calls report rows to the transcript, before the cursor leaves the row or the window
 * changes.
 */
#include "platform/console/console.h"

#include <algorithm>
#include <string>

#include "platform/console/codepage.h"
#include "platform/console/display.h"
#include "platform/console/keyboard.h"

namespace platform {
namespace {

// The codes that act instead of showing a glyph.
constexpr bool Acts(std::uint8_t code) { return code == 7 || code == 8 || code == 10 || code == 13; }

}  // namespace

Console::Console() : transcript_(state_), display_(MakeScriptedDisplay("")) {}

Console::~Console() = default;

bool Console::WholeScreen() const {
  return state_.Left == 1 && state_.Top == 1 && state_.Right == ScreenColumns &&
         state_.Bottom == ScreenRows;
}

Cell& Console::CellAt(int column, int row) {
  // Row by row from 1-based positions: column 1 of row 2 is index 80. Nothing is range-checked, so
  // callers must stay on the screen.
  return state_.Cells[(row - 1) * ScreenColumns + column - 1];
}

void Console::BlankRow(int row) {
  for (int x = state_.Left; x <= state_.Right; ++x)
    CellAt(x, row) = Cell{' ', state_.Fg, state_.Bg};
}

void Console::ScrollUp() {
  // Top to bottom, so each row is copied up before it is overwritten. A one-row window skips the
  // loop and is only blanked.
  for (int y = state_.Top; y < state_.Bottom; ++y)
    std::copy_n(&CellAt(state_.Left, y + 1), state_.Right - state_.Left + 1,
                &CellAt(state_.Left, y));
  BlankRow(state_.Bottom);
}

void Console::NextRow() {
  if (state_.Y < state_.Bottom)
    ++state_.Y;
  else
    ScrollUp();
}

void Console::LineFeed() {
  if (WholeScreen()) transcript_.LineEnd(state_.Y);
  NextRow();
}

void Console::Start() {
  state_ = ConsoleState{};
  state_.Cells.fill(Cell{});
  transcript_.Reset();
}

void Console::SetTextWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > ScreenColumns || bottom > ScreenRows || left > right ||
      top > bottom)
    return;
  // Tested against the old window; once the corners change, the pending row would be missed.
  if (WholeScreen()) transcript_.FlushRow();
  state_.Left = left;
  state_.Top = top;
  state_.Right = right;
  state_.Bottom = bottom;
  state_.X = left;
  state_.Y = top;
}

void Console::ClearWindow() {
  CheckBreak();
  if (WholeScreen()) transcript_.Cleared();
  for (int y = state_.Top; y <= state_.Bottom; ++y) BlankRow(y);
  state_.X = state_.Left;
  state_.Y = state_.Top;
}

void Console::PlaceCursor(int column, int row) {
  int x = state_.Left + column - 1;
  int y = state_.Top + row - 1;
  if (column < 1 || row < 1 || x > state_.Right || y > state_.Bottom) return;
  // Moving within a row leaves it pending, so text can be written over itself there.
  if (WholeScreen() && y != state_.Y) transcript_.FlushRow();
  state_.X = x;
  state_.Y = y;
}

int Console::CursorColumn() const { return state_.X - state_.Left + 1; }
int Console::CursorRow() const { return state_.Y - state_.Top + 1; }

// Out-of-range colours wrap: text colour 20 becomes 4, background 9 becomes 1.
void Console::SetTextColor(int color) { state_.Fg = static_cast<std::uint8_t>(color & 15); }
void Console::SetBackground(int color) { state_.Bg = static_cast<std::uint8_t>(color & 7); }

void Console::WriteChar(std::uint8_t code) {
  CheckBreak();
  switch (code) {
    case 7:
      ++state_.Bells;
      return;
    case 8:
      if (state_.X > state_.Left) --state_.X;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      state_.X = state_.Left;
      return;
    default:
      break;
  }
  CellAt(state_.X, state_.Y) = Cell{code, state_.Fg, state_.Bg};
  bool whole = WholeScreen();
  if (whole) transcript_.Wrote(state_.Y);
  if (state_.X < state_.Right) {
    ++state_.X;
    return;
  }
  // The wrap comes at once, not with the next character: 80 characters from column 1, then CR and
  // LF, leave an empty row below.
  if (whole) transcript_.Wrapped(state_.Y);
  state_.X = state_.Left;
  NextRow();
}

void Console::WriteText(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // A run of shown characters that ends short of the window's last column needs neither a
    // wrap nor a scroll: it is stored in one go, with what WriteChar does for each of them.
    const std::size_t room = std::min(static_cast<std::size_t>(state_.Right - state_.X), n - i);
    std::size_t run = 0;
    while (run < room && !Acts(p[i + run])) ++run;
    // Zero at an acting code or in the last column. With the cursor at 78 of 80, "abcde" stores
    // "ab" in one go, WriteChar puts "c" at 80 and wraps, and "de" follows on the next row.
    if (run == 0) {
      WriteChar(p[i++]);
      continue;
    }
    CheckBreak();
    Cell* cell = &CellAt(state_.X, state_.Y);
    for (std::size_t k = 0; k < run; ++k) cell[k] = Cell{p[i + k], state_.Fg, state_.Bg};
    if (WholeScreen()) transcript_.Wrote(state_.Y);
    state_.X += static_cast<int>(run);
    i += run;
  }
}

void Console::WriteLine(std::string_view text) {
  WriteText(text);
  WriteChar(13);
  WriteChar(10);
}

void Console::SetStartMode() {
  CheckBreak();
  if (WholeScreen()) transcript_.FlushRow();
  state_.Left = 1;
  state_.Top = 1;
  state_.Right = ScreenColumns;
  state_.Bottom = ScreenRows;
  state_.Fg = state_.StartFg;
  state_.Bg = state_.StartBg;
  state_.UserGlyphs.fill(std::nullopt);
  state_.CursorStart = 6;
  // Last, because blanking uses the colours just set, and the transcript hears of the clearing
  // only with the whole-screen window in place.
  ClearWindow();
}

void Console::LoadUserGlyphs(std::uint8_t first, std::span<const Glyph> glyphs) {
  // Glyphs past code 255 are dropped: ten from code 250 load six.
  for (std::size_t i = 0; i < glyphs.size() && first + i < 256; ++i)
    state_.UserGlyphs[first + i] = glyphs[i];
}

void Console::SetCursorShape(std::uint8_t startLine) { state_.CursorStart = startLine; }

int Console::ReadKey() {
  CheckBreak();
  display_->Show(state_);
  int code = display_->ReadKey();
  // Catches a break that came during the wait, before the code is returned as a key.
  CheckBreak();
  return code;
}

char32_t ShownCharacter(const ConsoleState& console, std::uint8_t code) {
  if (const auto& glyph = console.UserGlyphs[code]) return glyph->StandIn;
  return Cp437ToUnicode(code);
}

}  // namespace platform
