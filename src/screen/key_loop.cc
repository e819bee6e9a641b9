#include "screen/key_loop.h"

#include "platform/console/console.h"
#include "scenario/structure_table.h"
#include "screen/glyphs.h"
#include "screen/list_lines.h"
#include "screen/list_window.h"

namespace screen {
namespace {

enum : int {
  KeyExtended = 0,
  KeyEnter = 13,
  KeyEsc = 27,
  KeySpace = 32,
  ScanUp = 72,
  ScanPgUp = 73,
  ScanDown = 80,
  ScanPgDn = 81,
};

// The page follows the current line: at the top of the page a step up moves the page too; the
// first line's Prev is the line itself, so there a step up changes nothing.
void StepUp(ListLine*& pageTop, ListLine*& currentLine) {
  if (currentLine == pageTop) pageTop = pageTop->Prev;
  currentLine = currentLine->Prev;
}

// A list shorter than a page has no bottom line and never scrolls.
void StepDown(const ListState& list, ListLine*& pageTop, ListLine*& currentLine) {
  if (currentLine->Next == nullptr) return;
  if (currentLine == BottomLine(list, pageTop)) pageTop = pageTop->Next;
  currentLine = currentLine->Next;
}

// One line less than a page, so the line that was current stays in sight.
int PagingStep(const ListState& list) { return list.Window.Height - 4; }

void FlipMark(ListState& list, ListLine& line) {
  LineText& text = TextOf(list, line);  // as it was before the flip
  bool& rebuild = scenario::Entry(list.Table, line.Index).Rebuild;
  rebuild = !rebuild;
  // Drops the two padding spaces and any names that reached past column 54.
  text.resize(54, ' ');
  text += rebuild ? YesMark : NoMark;
}

}  // namespace

std::int64_t ChooseLine(platform::Console& console, ListState& list) {
  DrawListFrame(console, list.Window);
  ListLine* pageTop = list.Window.ListHead;
  ListLine* currentLine = list.Window.ListHead;
  PaintPage(console, list, pageTop, currentLine);

  int key;
  for (;;) {
    key = console.ReadKey();
    if (key == KeyEnter || key == KeyEsc) break;
    if (key == KeySpace) {
      if (currentLine == nullptr) continue;
      FlipMark(list, *currentLine);
    } else if (key == KeyExtended) {
      const int scan = console.ReadKey();
      if (currentLine == nullptr) continue;
      switch (scan) {
        case ScanUp:
          StepUp(pageTop, currentLine);
          break;
        case ScanPgUp:
          for (int i = 0; i < PagingStep(list); ++i) StepUp(pageTop, currentLine);
          break;
        case ScanDown:
          StepDown(list, pageTop, currentLine);
          break;
        case ScanPgDn:
          for (int i = 0; i < PagingStep(list); ++i) StepDown(list, pageTop, currentLine);
          break;
        default:
          continue;
      }
    } else {
      continue;
    }
    PaintPage(console, list, pageTop, currentLine);
  }
  if (key == KeyEsc || currentLine == nullptr) return 0;
  return currentLine->Index;
}

}  // namespace screen
