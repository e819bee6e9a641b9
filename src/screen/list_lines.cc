#include "screen/list_lines.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <thread>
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
  const auto have = static_cast<std::size_t>(end - begin);
  if (have >= length) return end;
  std::memset(end, ' ', length - have);
  return begin + length;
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

// Lines live in one mapping made for the whole list. Its pages are brought in by a helper thread
// that keeps ahead of the lines being made: a page brought in that way costs a fraction of the
// fault that touching it would take, and the faults are what made building the list slow.
struct LineStore {
  ~LineStore();  // a run that ends before the list is freed still stops the helper

  ListLine* Lines = nullptr;
  std::size_t Capacity = 0;  // lines
  std::size_t Used = 0;
  std::size_t Bytes = 0;
  std::atomic<std::size_t> Reached{0};  // bytes from the start that lines are being made in
  std::atomic<bool> Stop{false};
  std::thread Filler;
};
LineStore store;

void FillAhead(char* start, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  constexpr std::size_t Step = std::size_t{256} << 10;
  for (std::size_t from = 0; from < bytes; from += Step) {
    if (store.Stop.load(std::memory_order_relaxed)) return;
    // Overtaken: what lies behind the lines made so far is there already.
    if (from + Step <= store.Reached.load(std::memory_order_relaxed)) continue;
    // Pages that are there already, lines written in them included, are left as they are.
    if (::madvise(start + from, std::min(Step, bytes - from), MADV_POPULATE_WRITE) != 0) return;
  }
#else
  (void)start;
  (void)bytes;
#endif
}

void ReleaseStore() {
  if (store.Lines == nullptr) return;
  store.Stop.store(true, std::memory_order_relaxed);
  if (store.Filler.joinable()) store.Filler.join();
  std::destroy_n(store.Lines, store.Used);
  ::munmap(store.Lines, store.Bytes);
  store.Lines = nullptr;
  store.Capacity = store.Used = store.Bytes = 0;
}

LineStore::~LineStore() { ReleaseStore(); }

// Past the prepared room (or without it), lines are made in blocks of many, so that a list of a
// few hundred thousand costs a few allocations rather than one a line.
constexpr std::size_t LinesPerBlock = 4096;
std::vector<ListLine*> blocks;
std::size_t usedInLast = LinesPerBlock;  // lines made in blocks.back()

ListLine* NewLine() {
  if (store.Used < store.Capacity) {
    ListLine* line = new (store.Lines + store.Used) ListLine;
    if (++store.Used % 1024 == 0)
      store.Reached.store(store.Used * sizeof(ListLine), std::memory_order_relaxed);
    return line;
  }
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

std::string_view BuildLineText(const scenario::StructureEntry& entry, std::string& room) {
  const std::string& names = NamesFor(entry.Code);
  // Room for the longest text: owner or its padding, cell, spaces, " [", two coordinates, "]  "
  // (at most 42 more), the names, padding up to 54 and the mark. The room only grows, so that
  // making one line after another costs no filling of it.
  const std::size_t longest =
      std::max<std::size_t>(entry.Owner.size(), 8) + 42 + names.size() + 54 + YesMark.size();
  if (room.size() < longest) room.resize(std::max<std::size_t>(longest, 256));
  char* const begin = room.data();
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
  return {begin, static_cast<std::size_t>(out - begin)};
}

std::string BuildLineText(const scenario::StructureEntry& entry) {
  std::string room;
  return std::string(BuildLineText(entry, room));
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

void PrepareLines(std::int64_t count) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t most = (std::numeric_limits<std::size_t>::max() - page) / sizeof(ListLine);
  if (store.Lines != nullptr || count <= 0 || static_cast<std::uint64_t>(count) > most) return;
  const std::size_t bytes =
      (static_cast<std::size_t>(count) * sizeof(ListLine) + page - 1) / page * page;
  void* start = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return;  // the lines then come in blocks
  store.Lines = static_cast<ListLine*>(start);
  store.Capacity = static_cast<std::size_t>(count);
  store.Bytes = bytes;
  store.Reached.store(0, std::memory_order_relaxed);
  store.Stop.store(false, std::memory_order_relaxed);
  if (bytes < (std::size_t{1} << 20)) {
    // Too little to keep a helper ahead of the lines: brought in at once, still cheaper than
    // faulting page by page.
#ifdef MADV_POPULATE_WRITE
    ::madvise(start, bytes, MADV_POPULATE_WRITE);
#endif
    return;
  }
  // The helper takes no signal: they are the main thread's to handle.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    store.Filler = std::thread(FillAhead, static_cast<char*>(start), bytes);
  } catch (const std::exception&) {
    // Without the helper, building brings the pages in itself.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void FreeLines() {
  ReleaseStore();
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
