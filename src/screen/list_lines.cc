#include "screen/list_lines.h"

#include <charconv>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/console.h"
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
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

// At least two characters: "0" in front of a single digit.
void AppendTwoDigits(std::string& text, int value) {
  if (value >= 0 && value < 10) text += '0';
  AppendNumber(text, value);
}

// The display names for a code, run together in row order. A table holds few distinct codes, so
// each is worked out once.
const std::string& NamesFor(const std::string& code) {
  static std::unordered_map<std::string, std::string> known;
  auto [at, added] = known.try_emplace(code);
  if (added && !code.empty()) {
    // A code may match several rows (also inside a display name); each adds its name once.
    for (std::string_view row : CodeTable)
      if (row.find(code) != std::string_view::npos) at->second += scenario::ExtractField(row, 2);
  }
  return at->second;
}

// Lines are made in blocks of many, so that a list of a few hundred thousand costs a few
// allocations rather than one a line. FreeLines ends every line made and gives the blocks back.
constexpr std::size_t LinesPerBlock = 4096;
std::vector<ListLine*> blocks;
std::size_t usedInLast = LinesPerBlock;  // lines made in blocks.back()

ListLine* NewLine() {
  if (usedInLast == LinesPerBlock) {
    blocks.reserve(blocks.size() + 1);
    blocks.push_back(static_cast<ListLine*>(::operator new(sizeof(ListLine) * LinesPerBlock)));
    usedInLast = 0;
  }
  ListLine* line = new (blocks.back() + usedInLast) ListLine;
  ++usedInLast;
  return line;
}

}  // namespace

void BuildLineText(const scenario::StructureEntry& entry, std::string& text) {
  text.assign(entry.Owner);
  PadTo(text, 8);
  const int cell = entry.Cell;
  AppendNumber(text, cell);
  // Signed comparisons: a negative cell gets all three spaces.
  for (int limit : {1000, 100, 10})
    if (cell < limit) text += ' ';
  // Truncating division: the column keeps the sign of the cell.
  text += " [";
  AppendTwoDigits(text, cell % 64);
  text += ',';
  AppendTwoDigits(text, cell / 64);
  text += "]  ";
  text += NamesFor(entry.Code);
  PadTo(text, 54);
  text += entry.Rebuild ? YesMark : NoMark;
}

std::string BuildLineText(const scenario::StructureEntry& entry) {
  std::string text;
  BuildLineText(entry, text);
  return text;
}

void AppendLine(std::string_view text, std::int64_t index) {
  ListLine* line = NewLine();
  if (ListWindow.ListHead == nullptr) {
    ListWindow.ListHead = line;
    line->Prev = line;
  } else {
    line->Prev = ListTail;
    ListTail->Next = line;
  }
  ListTail = line;
  line->Next = nullptr;
  const auto width = static_cast<std::size_t>(ListWindow.Width);
  line->Text.reserve(width);
  line->Text.assign(text.substr(0, width));
  PadTo(line->Text, width);
  line->Index = index;
}

const ListLine* BottomLine(const ListLine* pageTop) {
  const ListLine* line = pageTop;
  for (int step = 0; line != nullptr && step < ListWindow.Height - 4; ++step) line = line->Next;
  return line;
}

void PaintPage(const ListLine* pageTop, const ListLine* currentLine) {
  platform::ClearWindow();
  if (pageTop == nullptr) return;
  const ListLine* bottom = BottomLine(pageTop);
  for (const ListLine* line = pageTop; line != nullptr; line = line->Next) {
    platform::SetTextColor(line == currentLine ? ListWindow.SelectColor : ListWindow.ItemColor);
    platform::WriteChar(' ');
    platform::WriteText(line->Text);
    if (line == bottom) break;
    platform::WriteLine();
  }
}

void FreeLines() {
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    std::destroy_n(blocks[b], b + 1 == blocks.size() ? usedInLast : LinesPerBlock);
    ::operator delete(blocks[b]);
  }
  blocks.clear();
  usedInLast = LinesPerBlock;
  ListWindow.ListHead = nullptr;
  ListTail = nullptr;
}

}  // namespace screen
