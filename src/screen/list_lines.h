// The list of structure lines shown in the list window: one line per table entry, built in
// table order, painted a page at a time and released as soon as the key loop ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "scenario/structure_table.h"

namespace screen {

// A line's text, kept in the line itself: a list of a few hundred thousand lines then costs no
// allocation per line. It holds the window's width and the mark that a flip puts at column 55;
// longer texts are cut. With its size, 64 bytes.
using LineText = scenario::ShortText<63>;

struct ListLine {
  ListLine* Prev = nullptr;  // the first line links to itself, so Prev is never none
  ListLine* Next = nullptr;  // none at the last line
  std::int64_t Index = 0;    // table position of the structure the line shows
  // As shown, without the space that painting puts in front; kept apart from the line. A line
  // of the table gets its text when it is first shown or flipped (TextOf): most lines of a long
  // list never are, and a list of small lines is quicker to make. None until then.
  LineText* Text = nullptr;
};

// The last line of the list, so that appending does not walk the whole list. Only meaningful
// while ListWindow.ListHead is set.
extern ListLine* ListTail;

// Structure code, a comma and the display name; searched from the first row to the last.
extern const std::array<std::string_view, 23> CodeTable;

// The text of the line for one entry: owner, cell, [x,y], every display name whose CodeTable
// row contains the code, spaces up to 54 characters, then the YES or NO mark. Made in `room`,
// which it reuses: the text stays good until the next call with it.
std::string_view BuildLineText(const scenario::StructureEntry& entry, std::string& room);

// Adds a line at the end of the list; its text is cut or padded to ListWindow.Width.
void AppendLine(std::string_view text, std::int64_t index);
// The same for the table entry at `index`, its text BuildLineText's, made when first needed.
void AppendEntryLine(std::int64_t index);
// The line's text, made now from its entry if it has none yet.
LineText& TextOf(ListLine& line);
const LineText& TextOf(const ListLine& line);

// Paints one page into the current text window (the list area): up to Height - 3 lines from
// pageTop on, currentLine in SelectColor and the others in ItemColor. The last row of a full
// page is written without a line end, so the window never scrolls.
void PaintPage(platform::Console& console, const ListLine* pageTop, const ListLine* currentLine);

// The line Height - 4 steps after pageTop, or none when the list ends sooner.
const ListLine* BottomLine(const ListLine* pageTop);

void FreeLines();

// Makes room for the lines of a list of `count` entries ahead of building it, its pages brought
// in at once: new memory is slow to touch, and the list is a large piece of it. Optional;
// building makes the room itself when it was not made.
void PrepareLines(std::int64_t count);

}  // namespace screen
