#include "platform/console/terminal_map.h"

#include <algorithm>

#include "platform/console/codepage.h"
#include "platform/console/utf8.h"

namespace platform {
namespace {

struct NarrowEntry {
  char32_t Code;
  NarrowShape Shape;
};

// Every non-ASCII shape of code page 437, and the stand-ins that redefined codes show. Line
// pieces, single or double, become the alternate character set's single lines; letters lose
// their accents.
// clang-format off
constexpr NarrowEntry kNarrow[] = {
    {0x00A0, {0, ' '}},   {0x00A1, {0, '!'}},   {0x00A2, {0, 'c'}},   {0x00A3, {'}', 'L'}},
    {0x00A5, {0, 'Y'}},   {0x00A7, {0, 'S'}},   {0x00AA, {0, 'a'}},   {0x00AB, {0, '<'}},
    {0x00AC, {0, '-'}},   {0x00B0, {'f', 'o'}}, {0x00B1, {'g', '+'}}, {0x00B2, {0, '2'}},
    {0x00B5, {0, 'u'}},   {0x00B6, {0, 'P'}},   {0x00B7, {'~', '.'}}, {0x00BA, {0, 'o'}},
    {0x00BB, {0, '>'}},   {0x00BC, {0, '?'}},   {0x00BD, {0, '?'}},   {0x00BF, {0, '?'}},
    {0x00C4, {0, 'A'}},   {0x00C5, {0, 'A'}},   {0x00C6, {0, 'A'}},   {0x00C7, {0, 'C'}},
    {0x00C9, {0, 'E'}},   {0x00D1, {0, 'N'}},   {0x00D6, {0, 'O'}},   {0x00DC, {0, 'U'}},
    {0x00DF, {0, 's'}},   {0x00E0, {0, 'a'}},   {0x00E1, {0, 'a'}},   {0x00E2, {0, 'a'}},
    {0x00E4, {0, 'a'}},   {0x00E5, {0, 'a'}},   {0x00E6, {0, 'a'}},   {0x00E7, {0, 'c'}},
    {0x00E8, {0, 'e'}},   {0x00E9, {0, 'e'}},   {0x00EA, {0, 'e'}},   {0x00EB, {0, 'e'}},
    {0x00EC, {0, 'i'}},   {0x00ED, {0, 'i'}},   {0x00EE, {0, 'i'}},   {0x00EF, {0, 'i'}},
    {0x00F1, {0, 'n'}},   {0x00F2, {0, 'o'}},   {0x00F3, {0, 'o'}},   {0x00F4, {0, 'o'}},
    {0x00F6, {0, 'o'}},   {0x00F7, {0, '/'}},   {0x00F9, {0, 'u'}},   {0x00FA, {0, 'u'}},
    {0x00FB, {0, 'u'}},   {0x00FC, {0, 'u'}},   {0x00FF, {0, 'y'}},   {0x0192, {0, 'f'}},
    {0x0393, {0, 'G'}},   {0x0398, {0, 'O'}},   {0x03A3, {0, 'S'}},   {0x03A6, {0, 'F'}},
    {0x03A9, {0, 'O'}},   {0x03B1, {0, 'a'}},   {0x03B4, {0, 'd'}},   {0x03B5, {0, 'e'}},
    {0x03C0, {'{', 'p'}}, {0x03C3, {0, 's'}},   {0x03C4, {0, 't'}},   {0x03C6, {0, 'f'}},
    {0x2022, {'~', '*'}}, {0x203C, {0, '!'}},   {0x207F, {0, 'n'}},   {0x20A7, {0, 'P'}},
    {0x2190, {',', '<'}}, {0x2191, {'-', '^'}}, {0x2192, {'+', '>'}}, {0x2193, {'.', 'v'}},
    {0x2194, {0, '-'}},   {0x2195, {0, '|'}},   {0x21A8, {0, '|'}},   {0x2219, {'~', '.'}},
    {0x221A, {0, 'v'}},   {0x221E, {0, '8'}},   {0x221F, {0, 'L'}},   {0x2229, {0, 'n'}},
    {0x2248, {0, '~'}},   {0x2261, {0, '='}},   {0x2264, {'y', '<'}}, {0x2265, {'z', '>'}},
    {0x2302, {0, '^'}},   {0x2310, {0, '-'}},   {0x2320, {0, '|'}},   {0x2321, {0, '|'}},
    {0x2500, {'q', '-'}}, {0x2502, {'x', '|'}}, {0x250C, {'l', '+'}}, {0x2510, {'k', '+'}},
    {0x2514, {'m', '+'}}, {0x2518, {'j', '+'}}, {0x251C, {'t', '+'}}, {0x2524, {'u', '+'}},
    {0x252C, {'w', '+'}}, {0x2534, {'v', '+'}}, {0x253C, {'n', '+'}}, {0x2550, {'q', '-'}},
    {0x2551, {'x', '|'}}, {0x2552, {'l', '+'}}, {0x2553, {'l', '+'}}, {0x2554, {'l', '+'}},
    {0x2555, {'k', '+'}}, {0x2556, {'k', '+'}}, {0x2557, {'k', '+'}}, {0x2558, {'m', '+'}},
    {0x2559, {'m', '+'}}, {0x255A, {'m', '+'}}, {0x255B, {'j', '+'}}, {0x255C, {'j', '+'}},
    {0x255D, {'j', '+'}}, {0x255E, {'t', '+'}}, {0x255F, {'t', '+'}}, {0x2560, {'t', '+'}},
    {0x2561, {'u', '+'}}, {0x2562, {'u', '+'}}, {0x2563, {'u', '+'}}, {0x2564, {'w', '+'}},
    {0x2565, {'w', '+'}}, {0x2566, {'w', '+'}}, {0x2567, {'v', '+'}}, {0x2568, {'v', '+'}},
    {0x2569, {'v', '+'}}, {0x256A, {'n', '+'}}, {0x256B, {'n', '+'}}, {0x256C, {'n', '+'}},
    {0x2580, {0, '#'}},   {0x2584, {0, '#'}},   {0x2588, {'0', '#'}}, {0x258C, {0, '#'}},
    {0x2590, {0, '#'}},   {0x2591, {'a', '#'}}, {0x2592, {'a', '#'}}, {0x2593, {'a', '#'}},
    {0x2596, {0, '#'}},   {0x2597, {0, '#'}},   {0x2598, {0, '#'}},   {0x2599, {0, '#'}},
    {0x259A, {0, '#'}},   {0x259B, {0, '#'}},   {0x259C, {0, '#'}},   {0x259D, {0, '#'}},
    {0x259E, {0, '#'}},   {0x259F, {0, '#'}},   {0x25A0, {0, '#'}},   {0x25AC, {0, '-'}},
    {0x25B2, {'-', '^'}}, {0x25BA, {'+', '>'}}, {0x25BC, {'.', 'v'}}, {0x25C4, {',', '<'}},
    {0x25CB, {0, 'o'}},   {0x25D8, {0, 'o'}},   {0x25D9, {0, 'o'}},   {0x263A, {0, 'o'}},
    {0x263B, {0, 'o'}},   {0x263C, {0, '*'}},   {0x2640, {0, '*'}},   {0x2642, {0, '*'}},
    {0x2660, {0, '*'}},   {0x2663, {0, '*'}},   {0x2665, {0, '*'}},   {0x2666, {'`', '*'}},
    {0x266A, {0, '*'}},   {0x266B, {0, '*'}},
};
// clang-format on
static_assert(std::ranges::is_sorted(kNarrow, {}, &NarrowEntry::Code));

// Takes in the block elements (0x2580 to 0x259F) as well as the line pieces, so shading and solid
// blocks also cut a highlight.
bool LineDrawing(char32_t c) { return c >= 0x2500 && c <= 0x259F; }
bool Blank(char32_t c) { return c == U' ' || c == 0x00A0; }

}  // namespace

int AnsiColor(int pcColor) {
  // Blue and red, and cyan and brown, trade places: the PC counts blue as bit 0, ANSI red.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The low three bits go through the table and the bright bit is kept: bright blue, 9, becomes 4
  // + 8 = 12.
  return kAnsi[pcColor & 7] + (pcColor & 8);
}

ColorMode ColorModeFor(bool hasColors, int colors, bool noColor) {
  // Fewer than eight colours counts as none, as the mapping needs all eight basic ones.
  if (noColor || !hasColors || colors < 8) return ColorMode::None;
  return colors >= 16 ? ColorMode::Sixteen : ColorMode::Eight;
}

CellStyle StyleFor(const ConsoleState& console, const Cell& cell, bool highlighted, ColorMode mode,
                   bool startColorsAsDefault) {
  CellStyle style;
  // Indexed by the character code, since boldness belongs to the redefined glyph and holds in
  // every colour mode.
  const auto& glyph = console.UserGlyphs[cell.Ch];
  style.Bold = glyph && glyph->Bold;
  if (mode == ColorMode::None) {
    // Only this mode uses `highlighted`; in the others the cell's own colours make the highlight
    // visible.
    style.Reverse = highlighted;
    return style;
  }
  // Both colours must match the start-up pair. The style then still has TerminalColors set, so its
  // Fg and Bg mean nothing.
  if (startColorsAsDefault && cell.Fg == console.StartFg && cell.Bg == console.StartBg)
    return style;
  style.TerminalColors = false;
  // Bit 3 is dropped, so a background is one of the eight dark colours in both modes.
  style.Bg = AnsiColor(cell.Bg & 7);
  if (mode == ColorMode::Sixteen) {
    style.Fg = AnsiColor(cell.Fg);
  } else {
    style.Fg = AnsiColor(cell.Fg & 7);
    // Eight colours cannot hold the bright bit, so it becomes bold: yellow, 14, is colour 3 in
    // bold here but colour 11 with sixteen. A bold glyph stays bold either way.
    style.Bold = style.Bold || (cell.Fg & 8) != 0;
  }
  return style;
}

// Finds each stretch of highlight-coloured cells, then widens it over neighbouring blanks up to
// the frame. With frame pieces in columns 1 and 80 and highlighted text in 3 to 6, blanks of the
// same background around it, columns 2 to 79 are marked. Without a frame at either end, only 3 to
// 6 are.
std::array<bool, ScreenColumns> HighlightedCells(const ConsoleState& console, int row) {
  std::array<bool, ScreenColumns> marked{};
  // Works on the character that is shown and not the stored code, since a redefined code may look
  // like a line or a blank.
  auto shown = [&](int column) { return ShownCharacter(console, console.At(column, row).Ch); };
  auto inStretch = [&](int column) {
    return console.At(column, row).Fg == role::Highlight && !LineDrawing(shown(column));
  };
  // A blank's text colour never shows, so it is whatever the last clear of the window left
  // there: after a flip the shorter line ends in blanks of the item colour. Blanks on the same
  // background that lie between a stretch and the frame join it, so the bar is as wide
  // whatever they hold.
  auto edge = [&](int from, int step, std::uint8_t bg) {
    int column = from;
    // The column range is tested first, because the loop may step off the row on either side and
    // At must not be asked for such a column.
    while (column >= 1 && column <= ScreenColumns && Blank(shown(column)) &&
           console.At(column, row).Bg == bg)
      column += step;
    bool frame = column >= 1 && column <= ScreenColumns && LineDrawing(shown(column));
    // With a frame, the answer is the last cell before it. Without one, the step back from `from`
    // gives the end of the stretch itself, so the blanks passed over are left out.
    return frame ? column - step : from - step;
  };
  int x = 1;
  while (x <= ScreenColumns) {
    if (!inStretch(x)) {
      ++x;
      continue;
    }
    int end = x;
    bool shows = false;
    // Runs to the end of the stretch even after something visible is found, because `end` is
    // needed both for widening and for going on.
    for (; end <= ScreenColumns && inStretch(end); ++end) shows = shows || !Blank(shown(end));
    if (shows) {
      std::uint8_t bg = console.At(x, row).Bg;
      int first = edge(x - 1, -1, bg), last = edge(end, 1, bg);
      // `first` and `last` are columns from 1, both included, while the array starts at 0 and fill
      // stops before its end; hence the -1 on one side only.
      std::fill(marked.begin() + (first - 1), marked.begin() + last, true);
    }
    // `end` is past `x` here, as the cell at `x` was in the stretch, so the loop moves on even
    // when nothing was marked.
    x = end;
  }
  return marked;
}

// Gives a combination the same number on every call, and New only on the first. In `numbers_`, 0
// stands for a combination that has none yet.
PairTable::Pair PairTable::For(int ansiFg, int ansiBg) {
  std::int16_t& number = numbers_[(ansiFg & 15) * 16 + (ansiBg & 15)];
  if (number != 0) return {number, false};
  // Pair 0 takes one of the available places, so with 64 pairs the numbers run from 1 to 63. Once
  // they are used up, new combinations get 0 and nothing is stored, while known ones keep their
  // number.
  if (used_ + 1 >= available_) return {0, false};
  number = static_cast<std::int16_t>(++used_);
  return {number, true};
}

NarrowShape NarrowShapeFor(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return {0, static_cast<char>(c)};
  // lower_bound gives the first entry not below `c`, which may be a different character or the end
  // of the table; both are checked before use. A character without an entry gets the default '?'.
  auto found = std::ranges::lower_bound(kNarrow, c, {}, &NarrowEntry::Code);
  if (found != std::end(kNarrow) && found->Code == c) return found->Shape;
  return {};
}

// Each character becomes exactly one byte, so the result is never longer than the input and the
// reserve suffices.
std::string NarrowText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = NextUtf8(utf8, i);
    // These three would become '?' in NarrowShapeFor, as it knows no controls; other controls, Esc
    // among them, do become '?'.
    out += c == U'\n' || c == U'\r' || c == U'\t' ? static_cast<char>(c) : NarrowShapeFor(c).Ascii;
  }
  return out;
}

Fit FitFor(int columns, int lines) {
  // One line short of the full screen is still accepted: 80 x 24 fits without row 24, but 79 x 25
  // and 80 x 23 are too small.
  if (columns < ScreenColumns || lines < ScreenRows - 1) return Fit::TooSmall;
  return lines == ScreenRows - 1 ? Fit::WithoutRow24 : Fit::Whole;
}

int ScreenRowAt(int line, Fit fit) {
  switch (fit) {
    case Fit::Whole:
      return line >= 1 && line <= ScreenRows ? line : 0;
    case Fit::WithoutRow24:
      if (line == ScreenRows - 1) return ScreenRows;
      return line >= 1 && line < ScreenRows - 1 ? line : 0;
    case Fit::TooSmall:
      return 0;
  }
  return 0;
}

std::string SizeNotice(int columns, int lines, bool utf8) {
  const char* times = utf8 ? " \u00D7 " : " x ";
  // The size asked for is written out as text and must agree with the smallest one FitFor accepts.
  return std::string("needs 80") + times + "24, have " + std::to_string(columns) + times +
         std::to_string(lines);
}

// Extended keys come back as 0 with a scan code, while Enter and Backspace are plain codes, the
// same as when typed.
DosKey DosKeyFor(NamedKey key) {
  switch (key) {
    case NamedKey::Up:
      return {0, 72};
    case NamedKey::Down:
      return {0, 80};
    case NamedKey::Left:
      return {0, 75};
    case NamedKey::Right:
      return {0, 77};
    case NamedKey::PageUp:
      return {0, 73};
    case NamedKey::PageDown:
      return {0, 81};
    case NamedKey::Home:
      return {0, 71};
    case NamedKey::End:
      return {0, 79};
    case NamedKey::Insert:
      return {0, 82};
    case NamedKey::Delete:
      return {0, 83};
    case NamedKey::BackTab:
      return {0, 15};
    // F11 and F12 need cases of their own, as their codes do not follow on from F10's 68.
    case NamedKey::F11:
      return {0, 133};
    case NamedKey::F12:
      return {0, 134};
    case NamedKey::Enter:
      return {13};
    case NamedKey::Backspace:
      return {8};
    case NamedKey::Other:
      return {0, UnknownScanCode};
    // Leaves F1 to F10, whose code is counted from F1: F5 is 59 + 4 = 63. This relies on their
    // order in NamedKey, and a key added to the enum without a case would get a wrong code here.
    default:
      break;
  }
  // F1 to F10 have consecutive scan codes.
  return {0, 59 + (static_cast<int>(key) - static_cast<int>(NamedKey::F1))};
}

DosKey DosKeyFor(char32_t c) {
  // Ctrl-C keeps its code 3 beside the Break mark, so a reader that gets the key still has a code
  // to return.
  if (c == 3) return {3, -1, true};
  if (c == U'\r' || c == U'\n') return {13};
  if (c == 0x7F) return {8};  // what most terminals send for Backspace
  if (c < 0x80) return {static_cast<int>(c)};
  // Searches the upper half of the code page backwards, from character to code: é is found at 130.
  // A character that is not there, such as the euro sign, falls through to the unknown key.
  for (int code = 0x80; code <= 0xFF; ++code)
    if (Cp437ToUnicode(static_cast<std::uint8_t>(code)) == c) return {code};
  return {0, UnknownScanCode};
}

}  // namespace platform
