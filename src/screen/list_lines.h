// The selection list shown in the list window: one row per table entry, then one per entry of
// the old [Base] section that is kept (its cell holds no listed structure). The rows and their
// rebuild order are the scenario's; the list holds where the page starts and which row is
// current, and makes a row's text when it paints it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "scenario/scenario.h"
#include "scenario/structure_table.h"
#include "screen/list_window.h"

namespace screen {

struct ListState {
  explicit ListState(scenario::Scenario& scenario) : Scenario(scenario) {}
  ListState(const ListState&) = delete;
  ListState& operator=(const ListState&) = delete;

  std::int64_t Rows() const {
    return static_cast<std::int64_t>(Scenario.Table.size() + Scenario.Kept.size());
  }

  scenario::Scenario& Scenario;
  ListWindowState Window;
  std::int64_t PageTop = 0;      // the first row of the page shown
  std::int64_t CurrentLine = 0;  // the highlighted row, the one the keys act on
  // Rows whose mark Space has rewritten: their text is cut before the mark from then on.
  std::vector<bool> Rewritten;
};

// The text of the line for one entry: owner, cell, [x,y], every display name whose code table
// row contains the code (a wall's or a civilian building's own name when none does), spaces up
// to 54 characters, then the YES or NO mark. Made in `room`, which it reuses: the text stays
// good until the next call with it.
std::string_view BuildLineText(const scenario::StructureEntry& entry, bool rebuild,
                               std::string& room);

// The row as shown, without the space that painting puts in front: 59 characters, cut or padded
// (which can cut a mark that long names push back), or, once Space has rewritten its mark, its
// first 54 characters and the mark.
std::string_view RowText(const ListState& list, std::int64_t row, std::string& room);

// True for a row the game will not rebuild as it stands: a wall (the game makes walls an overlay
// and never counts them as built, so every entry after it waits), a code the computer player
// cannot build, or a structure of another side than the base side's (the game makes every entry
// the base side's). Painting shows WontRebuildMark in front of such a row.
bool WontRebuild(const ListState& list, std::int64_t row);
inline constexpr char WontRebuildMark = '!';

// Paints one page into the list area: up to Height - 3 rows from PageTop on, CurrentLine in
// SelectColor and the others in ItemColor. A row marked for rebuild shows its place in the
// rebuild order in the three cells after its mark ("000" is rebuilt first).
void PaintPage(platform::Console& console, ListState& list);

// The row Height - 4 rows after PageTop, or -1 when the list ends sooner.
std::int64_t BottomLine(const ListState& list);

}  // namespace screen
