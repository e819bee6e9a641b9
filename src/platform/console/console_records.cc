#include "platform/console/console_records.h"

#include <algorithm>

#include "platform/console/utf8.h"

namespace platform {
namespace {

// Virtual key codes, as the console reports them.
namespace vk {
constexpr std::uint16_t Cancel = 0x03;  // Ctrl-Break
constexpr std::uint16_t Tab = 0x09;
constexpr std::uint16_t Shift = 0x10;
constexpr std::uint16_t Control = 0x11;
constexpr std::uint16_t Menu = 0x12;  // Alt
constexpr std::uint16_t CapsLock = 0x14;
constexpr std::uint16_t Escape = 0x1B;
constexpr std::uint16_t LeftWindows = 0x5B;
constexpr std::uint16_t RightWindows = 0x5C;
constexpr std::uint16_t F1 = 0x70;
constexpr std::uint16_t F12 = 0x7B;
constexpr std::uint16_t NumLock = 0x90;
constexpr std::uint16_t ScrollLock = 0x91;
constexpr std::uint16_t LeftShift = 0xA0;  // to 0xA5, right Alt
constexpr std::uint16_t RightMenu = 0xA5;
}  // namespace vk

struct NamedVirtualKey {
  std::uint16_t VirtualKey;
  NamedKey Key;
};
constexpr NamedVirtualKey kNamed[] = {
    {0x21, NamedKey::PageUp}, {0x22, NamedKey::PageDown}, {0x23, NamedKey::End},
    {0x24, NamedKey::Home},   {0x25, NamedKey::Left},     {0x26, NamedKey::Up},
    {0x27, NamedKey::Right},  {0x28, NamedKey::Down},     {0x2D, NamedKey::Insert},
    {0x2E, NamedKey::Delete},
};

// Keys held for another key: their own records change nothing.
bool Modifier(std::uint16_t key) {
  return key == vk::Shift || key == vk::Control || key == vk::Menu || key == vk::CapsLock ||
         key == vk::LeftWindows || key == vk::RightWindows || key == vk::NumLock ||
         key == vk::ScrollLock || (key >= vk::LeftShift && key <= vk::RightMenu);
}

std::optional<NamedKey> NamedKeyFor(std::uint16_t key) {
  if (key >= vk::F1 && key <= vk::F12)
    return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (key - vk::F1));
  for (const NamedVirtualKey& named : kNamed)
    if (named.VirtualKey == key) return named.Key;
  return std::nullopt;
}

constexpr bool HighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// A character beyond the BMP comes as two records, one per surrogate: it is one key.
std::optional<DosKey> ForCharacter(char16_t c) {
  if (HighSurrogate(c)) return std::nullopt;
  if (Surrogate(c)) return DosKeyFor(NamedKey::Other);
  return DosKeyFor(static_cast<char32_t>(c));
}

}  // namespace

std::optional<DosKey> DosKeyForRecord(const KeyRecord& record) {
  const std::uint16_t key = record.VirtualKey;
  if (!record.Down) {
    // A character typed as Alt and its code on the keypad comes with Alt's release.
    if (key == vk::Menu && record.Character != 0) return ForCharacter(record.Character);
    return std::nullopt;
  }
  if (Modifier(key)) return std::nullopt;
  if (key == vk::Cancel) return DosKey{3, -1, true};
  const bool shift = (record.Modifiers & key_state::Shift) != 0;
  const bool ctrl = (record.Modifiers & (key_state::LeftCtrl | key_state::RightCtrl)) != 0;
  const bool alt = (record.Modifiers & (key_state::LeftAlt | key_state::RightAlt)) != 0;
  // AltGr is reported as right Alt with left Ctrl; what it types is a character like any other.
  const bool altGr = (record.Modifiers & key_state::RightAlt) != 0 &&
                     (record.Modifiers & key_state::LeftCtrl) != 0 && record.Character != 0;
  if (alt && !altGr) return DosKeyFor(NamedKey::Other);
  // Some hosts give Esc no character.
  if (key == vk::Escape) return DosKey{27};
  if (key == vk::Tab && shift) return DosKeyFor(NamedKey::BackTab);
  if (std::optional<NamedKey> named = NamedKeyFor(key))
    return DosKeyFor(shift || ctrl ? NamedKey::Other : *named);
  if (record.Character != 0) return ForCharacter(record.Character);
  // A key that types nothing, or a terminal's key sequence the host did not know (wine gives
  // those with no key code at all).
  return DosKeyFor(NamedKey::Other);
}

std::optional<DosKey> KeyRecordReader::Pending() {
  if (repeats_ == 0) return std::nullopt;
  --repeats_;
  return repeated_;
}

std::optional<DosKey> KeyRecordReader::Take(const KeyRecord& record) {
  const std::optional<DosKey> key = DosKeyForRecord(record);
  if (key && record.Repeats > 1 && !key->Break) {
    repeated_ = *key;
    repeats_ = record.Repeats - 1;
  }
  return key;
}

CellRecord CellRecordFor(const ConsoleState& console, const Cell& cell, bool highlighted,
                         bool noColor) {
  constexpr std::uint16_t kBright = 0x08;
  const auto& glyph = console.UserGlyphs[cell.Ch];
  const bool bold = glyph && glyph->Bold;
  CellRecord record;
  if (!noColor) {
    record.Attributes = static_cast<std::uint16_t>((cell.Fg & 0x0F) | ((cell.Bg & 0x07) << 4) |
                                                   (bold ? kBright : 0));
  } else if (highlighted) {
    // Bold in reverse brightens the background, which holds the text colour there: the
    // letters stay black, as a terminal draws bold reverse text.
    record.Attributes = bold ? 0xF0 : 0x70;
  } else {
    record.Attributes = bold ? 0x0F : 0x07;
  }
  const char32_t shown = ShownCharacter(console, cell.Ch);
  // One UTF-16 unit per cell: anything beyond shows as its plain stand-in.
  record.Character = shown < 0x10000 && !Surrogate(shown)
                         ? static_cast<char16_t>(shown)
                         : static_cast<char16_t>(NarrowShapeFor(shown).Ascii);
  return record;
}

std::u16string Utf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = NextUtf8(utf8, i);
    AppendUtf16(out, Surrogate(c) ? 0xFFFD : c);
  }
  return out;
}

std::vector<std::u16string> SizeNoticeRows(int columns, int lines) {
  std::vector<std::u16string> rows;
  if (columns <= 0) return rows;
  const auto width = static_cast<std::size_t>(columns);
  for (const std::u16string& text :
       {Utf16(SizeNotice(columns, lines, true)), Utf16(SizeNoticeKeys)})
    for (std::size_t at = 0; at < text.size(); at += width) rows.push_back(text.substr(at, width));
  if (rows.size() > static_cast<std::size_t>(std::max(lines, 0))) rows.resize(std::max(lines, 0));
  return rows;
}

}  // namespace platform
