#include "screen/list_lines.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "platform/console/console.h"
#include "scenario/game_codes.h"
#include "scenario/text_helpers.h"
#include "screen/glyphs.h"

namespace screen {

namespace {

void PadTo(std::string& text, std::size_t length) {
  if (text.size() < length) text.append(length - text.size(), ' ');
}

void AppendNumber(std::string& text, int value) {
  char digits[12];
  text.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + 12, value).ptr - digits));
}

std::string WorkOutNames(std::string_view code) {
  std::string names;
  if (code.empty()) return names;
  // A code may match several rows (also inside a display name); each adds its name once.
  for (std::string_view row : scenario::CodeTable)
    if (row.find(code) != std::string_view::npos) names += scenario::ExtractField(row, 2);
  return names;
}

}  // namespace

const std::string& CodeNames::For(std::string_view code) {
  if (code.size() <= 4) {
    std::uint64_t key = code.size();
    for (unsigned char c : code) key = (key << 8) | c;
    Recent& slot = recent_[(key * 0x9E3779B97F4A7C15u) >> 56];
    if (slot.Key == key) return *slot.Names;
    auto [at, added] = known_.try_emplace(key);
    if (added) at->second = WorkOutNames(code);
    // Entries of an unordered_map stay where they are while others are added.
    slot = {key, &at->second};
    return at->second;
  }
  auto [at, added] = knownLong_.try_emplace(std::string(code));
  if (added) at->second = WorkOutNames(code);
  return at->second;
}

std::string_view BuildLineText(CodeNames& names, const scenario::StructureEntry& entry,
                               std::string& room) {
  // The room is reused from line to line, so making one after another allocates nothing.
  room.assign(entry.Owner);
  PadTo(room, 8);
  const int cell = entry.Cell;
  AppendNumber(room, cell);
  // Signed comparisons: a negative cell gets all three spaces.
  for (int limit : {1000, 100, 10})
    if (cell < limit) room += ' ';
  // Truncating division: the column keeps the sign of the cell.
  room += ' ';
  scenario::AppendCellText(room, cell % 64, cell / 64);
  room += "  ";
  room += names.For(entry.Code);
  PadTo(room, 54);
  room += entry.Rebuild ? YesMark : NoMark;
  return room;
}

namespace {

ListLine* NewLine(ListState& list, std::int64_t index) {
  ListLine* line = list.Lines.New();
  if (list.Window.ListHead == nullptr) {
    list.Window.ListHead = line;
    line->Prev = line;
  } else {
    line->Prev = list.Tail;
    list.Tail->Next = line;
  }
  list.Tail = line;
  line->Next = nullptr;
  line->Index = index;
  return line;
}

void SetText(ListState& list, ListLine& line, std::string_view text) {
  const auto width = static_cast<std::size_t>(list.Window.Width);
  line.Text = list.Texts.New();
  line.Text->assign(text.substr(0, width));
  line.Text->resize(width, ' ');
}

}  // namespace

void AppendEntryLine(ListState& list, std::int64_t index) { NewLine(list, index); }

LineText& TextOf(ListState& list, ListLine& line) {
  if (line.Text == nullptr) {
    std::string room;
    SetText(list, line, BuildLineText(list.Names, scenario::Entry(list.Table, line.Index), room));
  }
  return *line.Text;
}

// Making the text changes what the line shows no more than reading it does.
const LineText& TextOf(ListState& list, const ListLine& line) {
  return TextOf(list, const_cast<ListLine&>(line));
}

const ListLine* BottomLine(const ListState& list, const ListLine* pageTop) {
  const ListLine* line = pageTop;
  for (int step = 0; line != nullptr && step < list.Window.Height - 4; ++step) line = line->Next;
  return line;
}

void PaintPage(platform::Console& console, ListState& list, const ListLine* pageTop,
               const ListLine* currentLine) {
  console.ClearWindow();
  if (pageTop == nullptr) return;
  const ListLine* bottom = BottomLine(list, pageTop);
  for (const ListLine* line = pageTop; line != nullptr; line = line->Next) {
    console.SetTextColor(line == currentLine ? list.Window.SelectColor : list.Window.ItemColor);
    console.WriteChar(' ');
    console.WriteText(TextOf(list, *line));
    if (line == bottom) break;
    console.WriteLine();
  }
}

void PrepareLines(ListState& list, std::int64_t count) {
  if (count > 0) list.Lines.Prepare(static_cast<std::size_t>(count));
}

void FreeLines(ListState& list) {
  list.Lines.Clear();
  list.Texts.Clear();
  list.Window.ListHead = nullptr;
  list.Tail = nullptr;
}

}  // namespace screen
