// The list of structure lines shown in the list window: one line per table entry, built in
// table order, painted a page at a time and released as soon as the key loop ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/console/console.h"
#include "platform/files/record_arena.h"
#include "scenario/structure_table.h"
#include "screen/list_window.h"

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

// The display names for each code, run together in row order. A table holds few distinct
// codes, so each is worked out once per list.
class CodeNames {
 public:
  const std::string& For(std::string_view code);

 private:
  // The codes met last, by a hash of their key, in front of the map of all of them.
  struct Recent {
    std::uint64_t Key = ~std::uint64_t{0};
    const std::string* Names = nullptr;
  };
  std::array<Recent, 256> recent_;
  // Stored codes have at most four characters; those go by a key made of their bytes.
  std::unordered_map<std::uint64_t, std::string> known_;
  std::unordered_map<std::string, std::string> knownLong_;
};

// The selection list of one run: its window, its lines and their texts, over the table whose
// entries the lines show.
struct ListState {
  explicit ListState(scenario::StructureTable& table) : Table(table) {}
  ListState(const ListState&) = delete;
  ListState& operator=(const ListState&) = delete;

  scenario::StructureTable& Table;
  ListWindowState Window;
  // The last line of the list, so that appending does not walk the whole list. Only meaningful
  // while Window.ListHead is set.
  ListLine* Tail = nullptr;
  platform::RecordArena<ListLine> Lines;
  platform::RecordArena<LineText> Texts;
  CodeNames Names;
};

// The text of the line for one entry: owner, cell, [x,y], every display name whose code table
// row contains the code, spaces up to 54 characters, then the YES or NO mark. Made in `room`,
// which it reuses: the text stays good until the next call with it.
std::string_view BuildLineText(CodeNames& names, const scenario::StructureEntry& entry,
                               std::string& room);

// Adds a line at the end of the list for the table entry at `index`; its text, BuildLineText's
// cut or padded to Window.Width, is made when first needed.
void AppendEntryLine(ListState& list, std::int64_t index);
// The line's text, made now from its entry if it has none yet.
LineText& TextOf(ListState& list, ListLine& line);
const LineText& TextOf(ListState& list, const ListLine& line);

// Paints one page into the current text window (the list area): up to Height - 3 lines from
// pageTop on, currentLine in SelectColor and the others in ItemColor. The last row of a full
// page is written without a line end, so the window never scrolls.
void PaintPage(platform::Console& console, ListState& list, const ListLine* pageTop,
               const ListLine* currentLine);

// The line Height - 4 steps after pageTop, or none when the list ends sooner.
const ListLine* BottomLine(const ListState& list, const ListLine* pageTop);

void FreeLines(ListState& list);

// Makes room for the lines of a list of `count` entries ahead of building it, its pages brought
// in at once: new memory is slow to touch, and the list is a large piece of it. Optional;
// building makes the room itself when it was not made.
void PrepareLines(ListState& list, std::int64_t count);

}  // namespace screen
