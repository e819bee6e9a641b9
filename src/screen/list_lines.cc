#include "screen/list_lines.h"

#include <charconv>
#include <cstdint>

#include "platform/console/console.h"
#include "scenario/game_codes.h"
#include "scenario/text_helpers.h"
#include "screen/glyphs.h"

namespace screen {

namespace {

// Columns of a line: the name column ends before 55, where the mark stands; the place in the
// rebuild order follows the mark.
constexpr std::size_t MarkColumn = 54;
constexpr std::size_t PlaceColumn = MarkColumn + 3;

void PadTo(std::string& text, std::size_t length) {
  if (text.size() < length) text.append(length - text.size(), ' ');
}

void AppendNumber(std::string& text, std::int64_t value) {
  char digits[24];
  text.append(digits,
              static_cast<std::size_t>(std::to_chars(digits, digits + 24, value).ptr - digits));
}

// Owner, cell and [x,y], as the title's columns have them.
void AppendPlace(std::string& room, std::string_view owner, std::int64_t cell) {
  room.assign(owner);
  PadTo(room, 8);
  AppendNumber(room, cell);
  // Signed comparisons: a negative cell gets all three spaces.
  for (int limit : {1000, 100, 10})
    if (cell < limit) room += ' ';
  // Truncating division: the column keeps the sign of the cell.
  room += ' ';
  scenario::AppendCellText(room, cell % 64, cell / 64);
  room += "  ";
}

// Every name whose code table row contains the code, also inside a name, each once; a wall or a
// civilian building, which no row names, by its own name.
void AppendNames(std::string& room, std::string_view code) {
  if (code.empty()) return;
  const std::size_t start = room.size();
  for (std::string_view row : scenario::CodeTable)
    if (row.find(code) != std::string_view::npos) room += scenario::FieldView(row, 2);
  if (room.size() == start && (scenario::KindOfCode(code) == scenario::CodeKind::Wall ||
                               scenario::IsCivilianBuilding(code)))
    room += scenario::NameOfCode(code);
}

void EndWithMark(std::string& room, bool rebuild) {
  PadTo(room, MarkColumn);
  room += rebuild ? YesMark : NoMark;
}

std::int64_t StructureRows(const ListState& list) {
  return static_cast<std::int64_t>(list.Scenario.Table.size());
}

// A kept entry's line: no owner, the cell the game takes its coordinate for, and its code
// with what it is.
std::string_view BuildKeptText(const scenario::KeptEntry& kept, bool rebuild, std::string& room) {
  AppendPlace(room, "", kept.Cell);
  room += std::string_view(kept.Code).substr(0, 8);
  room += ": not there at the start";
  EndWithMark(room, rebuild);
  return room;
}

void WritePlace(platform::Console& console, std::int64_t place) {
  if (place >= 1000) {
    // Three cells are all there is.
    console.WriteText("1k+");
    return;
  }
  console.WriteText(scenario::BaseKey(place));
}

}  // namespace

std::string_view BuildLineText(const scenario::StructureEntry& entry, bool rebuild,
                               std::string& room) {
  // The room is reused from line to line, so making one after another allocates nothing.
  AppendPlace(room, entry.Owner, entry.Cell);
  AppendNames(room, entry.Code);
  EndWithMark(room, rebuild);
  return room;
}

std::string_view RowText(const ListState& list, std::int64_t row, std::string& room) {
  const bool rebuild = list.Scenario.Order.Rebuild(row);
  if (row < StructureRows(list)) {
    BuildLineText(list.Scenario.Table[static_cast<std::size_t>(row)], rebuild, room);
  } else {
    BuildKeptText(list.Scenario.Kept[static_cast<std::size_t>(row - StructureRows(list))], rebuild,
                  room);
  }
  const auto width = static_cast<std::size_t>(list.Window.Width);
  // Space writes its mark over the first 54 characters, dropping what stood behind them.
  if (static_cast<std::size_t>(row) < list.Rewritten.size() &&
      list.Rewritten[static_cast<std::size_t>(row)]) {
    room.resize(MarkColumn);
    room += rebuild ? YesMark : NoMark;
  } else {
    room.resize(width, ' ');
  }
  return room;
}

bool WontRebuild(const ListState& list, std::int64_t row) {
  std::string_view code;
  if (row < StructureRows(list)) {
    const scenario::StructureEntry& entry = list.Scenario.Table[static_cast<std::size_t>(row)];
    if (!scenario::EqualsUpper(entry.Owner, scenario::UpperText(list.Scenario.BaseSide)))
      return true;
    code = entry.Code;
  } else {
    code = list.Scenario.Kept[static_cast<std::size_t>(row - StructureRows(list))].Code;
  }
  return scenario::KindOfCode(code) != scenario::CodeKind::Building;
}

std::int64_t BottomLine(const ListState& list) {
  const std::int64_t bottom = list.PageTop + list.Window.Height - 4;
  return bottom < list.Rows() ? bottom : -1;
}

void PaintPage(platform::Console& console, ListState& list) {
  console.ClearWindow();
  if (list.Rows() == 0) return;
  const ListWindowState& window = list.Window;
  const int left = window.X + 1, top = window.Y + 3, right = window.X + window.Width + 2,
            bottom = window.Y + window.Height - 1;
  // One row taller than the list area, as the frame is drawn: a place written into the last
  // cell of the page's bottom row wraps onto the frame's row instead of scrolling the page.
  console.SetTextWindow(left, top, right, bottom + 1);
  const std::int64_t last = BottomLine(list);
  std::string room;
  for (std::int64_t row = list.PageTop; row < list.Rows(); ++row) {
    console.SetTextColor(row == list.CurrentLine ? window.SelectColor : window.ItemColor);
    console.WriteChar(WontRebuild(list, row) ? WontRebuildMark : ' ');
    const std::string_view text = RowText(list, row, room);
    const std::int64_t place = list.Scenario.Order.Place(row);
    if (place == scenario::RebuildOrder::NoPlace) {
      console.WriteText(text);
    } else {
      console.WriteText(text.substr(0, PlaceColumn));
      for (std::size_t k = text.size(); k < PlaceColumn; ++k) console.WriteChar(' ');
      WritePlace(console, place);
    }
    if (row == last) break;
    // A line that filled the area has wrapped already.
    if (console.CursorColumn() != 1) console.WriteLine();
  }
  console.SetTextWindow(left, top, right, bottom);
}

}  // namespace screen
