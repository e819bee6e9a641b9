#include "screen/list_lines.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <unordered_map>

#include "platform/console/console.h"
#include "platform/files/record_arena.h"
#include "scenario/text_helpers.h"
#include "screen/glyphs.h"
#include "screen/list_window.h"

namespace screen {

ListLine* ListTail = nullptr;

const std::array<std::string_view, 23> CodeTable = {
    "TMPL,Temple of Nod",
    "EYE,Advanced Communications Centre",
    "WEAP,Weapons Factory",
    "GTWR,Guard Tower",
    "ATWR,Advanced Guard Tower",
    "OBLI,Obelisk of Light",
    "GUN,Gun Turret",
    "FACT,Construction Yard",
    "PROC,Refinery",
    "SILO,Silo",
    "HPAD,Helipad",
    "HQ,Communication Centre",
    "SAM,SAM Site",
    "AFLD,Airfield",
    "NUKE,Power Plant",
    "NUK2,Advanced Power Plant",
    "HOSP,Hospital",
    "BIO,Biotechnology Laboratory",
    "PYLE,Barracks",
    "HAND,Hand of Nod",
    "ARCO,Civilian Building",
    "FIX,Repair Bay",
    "MISS,Technology Centre",
};

namespace {

void PadTo(std::string& text, std::size_t length) {
  if (text.size() < length) text.append(length - text.size(), ' ');
}

void AppendNumber(std::string& text, int value) {
  char digits[12];
  text.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + 12, value).ptr - digits));
}

// At least two characters: "0" in front of a single digit.
void AppendTwoDigits(std::string& text, int value) {
  if (value >= 0 && value < 10) text += '0';
  AppendNumber(text, value);
}

// The display names for a code, run together in row order. A table holds few distinct codes, so
// each is worked out once.
std::string WorkOutNames(std::string_view code) {
  std::string names;
  if (code.empty()) return names;
  // A code may match several rows (also inside a display name); each adds its name once.
  for (std::string_view row : CodeTable)
    if (row.find(code) != std::string_view::npos) names += scenario::ExtractField(row, 2);
  return names;
}

const std::string& NamesFor(std::string_view code) {
  // Stored codes have at most four characters; those go by a key made of their bytes.
  if (code.size() <= 4) {
    std::uint64_t key = code.size();
    for (unsigned char c : code) key = (key << 8) | c;
    // The codes met last, by a hash of their key, in front of the map of all of them.
    struct Recent {
      std::uint64_t Key = ~std::uint64_t{0};
      const std::string* Names = nullptr;
    };
    static std::array<Recent, 256> recent;
    Recent& slot = recent[(key * 0x9E3779B97F4A7C15u) >> 56];
    if (slot.Key == key) return *slot.Names;
    static std::unordered_map<std::uint64_t, std::string> known;
    auto [at, added] = known.try_emplace(key);
    if (added) at->second = WorkOutNames(code);
    // Entries of an unordered_map stay where they are while others are added.
    slot = {key, &at->second};
    return at->second;
  }
  static std::unordered_map<std::string, std::string> knownLong;
  auto [at, added] = knownLong.try_emplace(std::string(code));
  if (added) at->second = WorkOutNames(code);
  return at->second;
}

platform::RecordArena<ListLine> lines;
platform::RecordArena<LineText> texts;

}  // namespace

std::string_view BuildLineText(const scenario::StructureEntry& entry, std::string& room) {
  // The room is reused from line to line, so making one after another allocates nothing.
  room.assign(entry.Owner);
  PadTo(room, 8);
  const int cell = entry.Cell;
  AppendNumber(room, cell);
  // Signed comparisons: a negative cell gets all three spaces.
  for (int limit : {1000, 100, 10})
    if (cell < limit) room += ' ';
  // Truncating division: the column keeps the sign of the cell.
  room += " [";
  AppendTwoDigits(room, cell % 64);
  room += ',';
  AppendTwoDigits(room, cell / 64);
  room += "]  ";
  room += NamesFor(entry.Code);
  PadTo(room, 54);
  room += entry.Rebuild ? YesMark : NoMark;
  return room;
}

namespace {

ListLine* NewLine(std::int64_t index) {
  ListLine* line = lines.New();
  if (ListWindow.ListHead == nullptr) {
    ListWindow.ListHead = line;
    line->Prev = line;
  } else {
    line->Prev = ListTail;
    ListTail->Next = line;
  }
  ListTail = line;
  line->Next = nullptr;
  line->Index = index;
  return line;
}

void SetText(ListLine& line, std::string_view text) {
  const auto width = static_cast<std::size_t>(ListWindow.Width);
  line.Text = texts.New();
  line.Text->assign(text.substr(0, width));
  line.Text->resize(width, ' ');
}

}  // namespace

void AppendLine(std::string_view text, std::int64_t index) { SetText(*NewLine(index), text); }

void AppendEntryLine(std::int64_t index) { NewLine(index); }

LineText& TextOf(ListLine& line) {
  if (line.Text == nullptr) {
    std::string room;
    SetText(line, BuildLineText(scenario::Entry(line.Index), room));
  }
  return *line.Text;
}

// Making the text changes what the line shows no more than reading it does.
const LineText& TextOf(const ListLine& line) { return TextOf(const_cast<ListLine&>(line)); }


const ListLine* BottomLine(const ListLine* pageTop) {
  const ListLine* line = pageTop;
  for (int step = 0; line != nullptr && step < ListWindow.Height - 4; ++step) line = line->Next;
  return line;
}

void PaintPage(platform::Console& console, const ListLine* pageTop, const ListLine* currentLine) {
  console.ClearWindow();
  if (pageTop == nullptr) return;
  const ListLine* bottom = BottomLine(pageTop);
  for (const ListLine* line = pageTop; line != nullptr; line = line->Next) {
    console.SetTextColor(line == currentLine ? ListWindow.SelectColor : ListWindow.ItemColor);
    console.WriteChar(' ');
    console.WriteText(TextOf(*line));
    if (line == bottom) break;
    console.WriteLine();
  }
}

void PrepareLines(std::int64_t count) {
  if (count > 0) lines.Prepare(static_cast<std::size_t>(count));
}

void FreeLines() {
  lines.Clear();
  texts.Clear();
  ListWindow.ListHead = nullptr;
  ListTail = nullptr;
}

}  // namespace screen
