// The rules by which the Windows console back end turns the console's key records into DOS key
// codes and fills its character cells. Pure functions on the records' plain fields, free of
// windows.h, so they are tested on any system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/terminal_map.h"

namespace platform {

// --- Keys ---

// The fields of a console key record that decide the key.
struct KeyRecord {
  bool Down = true;
  std::uint16_t VirtualKey = 0;
  char16_t Character = 0;       // UTF-16; 0 for a key that types nothing
  std::uint32_t Modifiers = 0;  // the record's control key state
  std::uint16_t Repeats = 1;    // presses of a held key that the one record stands for
};

// Bits of a key record's control key state.
namespace key_state {
inline constexpr std::uint32_t RightAlt = 0x0001;
inline constexpr std::uint32_t LeftAlt = 0x0002;
inline constexpr std::uint32_t RightCtrl = 0x0004;
inline constexpr std::uint32_t LeftCtrl = 0x0008;
inline constexpr std::uint32_t Shift = 0x0010;
}  // namespace key_state

// The DOS key a record stands for, or none for a record that is no key press of its own: a key
// released, a modifier key. The rules are those of the terminal back end: Ctrl-C (and
// Ctrl-Break) is Break; a named key with Shift, Ctrl or Alt, Alt with a character, and a key
// that types nothing are unknown keys (0, UnknownScanCode); AltGr characters are characters.
std::optional<DosKey> DosKeyForRecord(const KeyRecord& record);

// The keys of the console's records, one at a time: a record that stands for several presses
// gives its key as often, but a held Ctrl-C is one break.
class KeyRecordReader {
 public:
  // A key the last record taken still owes; asked before the next record is read.
  std::optional<DosKey> Pending();
  // The record's first key, or none (DosKeyForRecord).
  std::optional<DosKey> Take(const KeyRecord& record);

 private:
  DosKey repeated_;
  int repeats_ = 0;
};

// --- Cells ---

// One character cell as the console takes it.
struct CellRecord {
  char16_t Character = u' ';
  std::uint16_t Attributes = 0x07;
  bool operator==(const CellRecord&) const = default;
};

// The console's attribute is the PC colour byte, text colour in bits 0-3 and background in
// bits 4-6, so colours go over as they are; a bold glyph shows bright. Without colour
// (`noColor`) everything is light grey on black but the highlighted cells (HighlightedCells),
// which are black on light grey: reverse video, which not every console host draws.
CellRecord CellRecordFor(const ConsoleState& console, const Cell& cell, bool highlighted,
                         bool noColor);

// --- Text ---

// UTF-8 as UTF-16, for the console's wide-character calls; a malformed byte becomes U+FFFD.
std::u16string Utf16(std::string_view utf8);

// The rows a console of `columns` x `lines` shows while it is too small: the size notice from
// the top-left cell, wrapped at the right edge, then the keys that leave, from the next row.
// No more than `lines` rows, none longer than `columns`.
std::vector<std::u16string> SizeNoticeRows(int columns, int lines);

}  // namespace platform
