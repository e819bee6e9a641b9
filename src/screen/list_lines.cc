#include "screen/list_lines.h"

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

// At least two characters: "0" in front of a single digit.
std::string TwoDigits(int value) {
  std::string digits = scenario::NumberToText(value);
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return digits;
}

}  // namespace

std::string BuildLineText(const scenario::StructureEntry& entry) {
  std::string text = entry.Owner;
  PadTo(text, 8);
  const int cell = entry.Cell;
  text += scenario::NumberToText(cell);
  // Signed comparisons: a negative cell gets all three spaces.
  for (int limit : {1000, 100, 10})
    if (cell < limit) text += ' ';
  // Truncating division: the column keeps the sign of the cell.
  text += " [";
  text += TwoDigits(cell % 64);
  text += ',';
  text += TwoDigits(cell / 64);
  text += "]  ";
  if (!entry.Code.empty()) {
    // A code may match several rows (also inside a display name); each adds its name once.
    for (std::string_view row : CodeTable)
      if (row.find(entry.Code) != std::string_view::npos) text += scenario::ExtractField(row, 2);
  }
  PadTo(text, 54);
  text += entry.Rebuild ? YesMark : NoMark;
  return text;
}

void AppendLine(std::string_view text, std::int64_t index) {
  auto* line = new ListLine;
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
  line->Text = std::string(text.substr(0, width));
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
  ListLine* line = ListWindow.ListHead;
  while (line != nullptr) {
    ListLine* next = line->Next;
    delete line;
    line = next;
  }
  ListWindow.ListHead = nullptr;
  ListTail = nullptr;
}

}  // namespace screen
