#include "screen/list_lines.h"

#include <algorithm>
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

char* PadTo(char* begin, char* end, std::size_t length) {
  while (static_cast<std::size_t>(end - begin) < length) *end++ = ' ';
  return end;
}

char* PutNumber(char* out, int value) { return std::to_chars(out, out + 12, value).ptr; }

// At least two characters: "0" in front of a single digit.
char* PutTwoDigits(char* out, int value) {
  if (value >= 0 && value < 10) *out++ = '0';
  return PutNumber(out, value);
}

char* Put(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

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
    static std::unordered_map<std::uint64_t, std::string> known;
    std::uint64_t key = code.size();
    for (unsigned char c : code) key = (key << 8) | c;
    auto [at, added] = known.try_emplace(key);
    if (added) at->second = WorkOutNames(code);
    return at->second;
  }
  static std::unordered_map<std::string, std::string> knownLong;
  auto [at, added] = knownLong.try_emplace(std::string(code));
  if (added) at->second = WorkOutNames(code);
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
  const std::string& names = NamesFor(entry.Code);
  // Room for the longest text: owner or its padding, cell, spaces, " [", two coordinates, "]  "
  // (at most 42 more), the names, padding up to 54 and the mark.
  text.resize(std::max<std::size_t>(entry.Owner.size(), 8) + 42 + names.size() + 54 +
              YesMark.size());
  char* const begin = text.data();
  char* out = Put(begin, entry.Owner);
  out = PadTo(begin, out, 8);
  const int cell = entry.Cell;
  out = PutNumber(out, cell);
  // Signed comparisons: a negative cell gets all three spaces.
  for (int limit : {1000, 100, 10})
    if (cell < limit) *out++ = ' ';
  // Truncating division: the column keeps the sign of the cell.
  out = Put(out, " [");
  out = PutTwoDigits(out, cell % 64);
  *out++ = ',';
  out = PutTwoDigits(out, cell / 64);
  out = Put(out, "]  ");
  out = Put(out, names);
  out = PadTo(begin, out, 54);
  out = Put(out, entry.Rebuild ? YesMark : NoMark);
  text.resize(static_cast<std::size_t>(out - begin));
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
  line->Text.assign(text.substr(0, width));
  line->Text.resize(width, ' ');
  line->Index = index;
}

void LineText::assign(std::string_view text) {
  size_ = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
  std::copy_n(text.data(), size_, chars_);
}

void LineText::resize(std::size_t n, char fill) {
  n = std::min(n, Capacity);
  if (n > size_) std::fill(chars_ + size_, chars_ + n, fill);
  size_ = static_cast<std::uint8_t>(n);
}

LineText& LineText::operator+=(std::string_view text) {
  const std::size_t n = std::min(text.size(), Capacity - size_);
  std::copy_n(text.data(), n, chars_ + size_);
  size_ = static_cast<std::uint8_t>(size_ + n);
  return *this;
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
