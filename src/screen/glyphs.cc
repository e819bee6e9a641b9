#include "screen/glyphs.h"

#include <array>

#include "platform/console/console.h"

namespace screen {
namespace {

using platform::Glyph;

// The thin frame pieces, the bold YES/NO letters and the two-cell fort of the logo.
constexpr std::array<Glyph, 10> FrameGlyphs = {{
    {U'┌', false}, {U'─', false}, {U'┐', false}, {U'└', false}, {U'─', false},
    {U'┘', false}, {U'│', false}, {U'│', false}, {U'├', false}, {U'┤', false},
}};
constexpr std::array<Glyph, 5> MarkGlyphs = {{
    {U'Y', true}, {U'E', true}, {U'S', true}, {U'N', true}, {U'O', true},
}};
constexpr std::array<Glyph, 2> LogoGlyphs = {{{U'▟', false}, {U'▙', false}}};

}  // namespace

void LoadFrameGlyphs(platform::Console& console) {
  console.LoadUserGlyphs(FrameTopLeft, FrameGlyphs);
}
void LoadLogoGlyphs(platform::Console& console) { console.LoadUserGlyphs(LogoLeft, LogoGlyphs); }
void LoadMarkGlyphs(platform::Console& console) { console.LoadUserGlyphs(MarkY, MarkGlyphs); }

// Start line 6 with bit 5 set switches the cursor off.
void HideCursor(platform::Console& console) { console.SetCursorShape(0x26); }
void ShowCursor(platform::Console& console) { console.SetCursorShape(0x05); }

}  // namespace screen
