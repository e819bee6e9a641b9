#include "screen/key_loop.h"

#include <algorithm>

#include "platform/console/console.h"
#include "scenario/rebuild_order.h"
#include "screen/list_lines.h"
#include "screen/list_window.h"

namespace screen {
namespace {

enum : int {
  KeyExtended = 0,
  KeyEnter = 13,
  KeyEsc = 27,
  KeySpace = 32,
  ScanHome = 71,
  ScanUp = 72,
  ScanPgUp = 73,
  ScanEnd = 79,
  ScanDown = 80,
  ScanPgDn = 81,
};

// The page follows the current row: at the top of the page a step up moves the page too; on the
// first row a step up changes nothing.
void StepUp(ListState& list) {
  if (list.CurrentLine == list.PageTop) list.PageTop = std::max<std::int64_t>(list.PageTop - 1, 0);
  list.CurrentLine = std::max<std::int64_t>(list.CurrentLine - 1, 0);
}

// A list shorter than a page has no bottom row and never scrolls.
void StepDown(ListState& list) {
  if (list.CurrentLine + 1 == list.Rows()) return;
  if (list.CurrentLine == BottomLine(list)) ++list.PageTop;
  ++list.CurrentLine;
}

// One row less than a page, so the row that was current stays in sight.
int PagingStep(const ListState& list) { return list.Window.Height - 4; }

// The last row on the bottom row of its page, as a walk down there would leave it.
void GoToEnd(ListState& list) {
  list.CurrentLine = list.Rows() - 1;
  list.PageTop = std::max<std::int64_t>(list.CurrentLine - PagingStep(list), 0);
}

void Switch(ListState& list) {
  scenario::RebuildOrder& order = list.Scenario.Order;
  const std::int64_t row = list.CurrentLine;
  if (order.Rebuild(row))
    order.SwitchOff(row);
  else
    order.SwitchOn(row);
  list.Rewritten[static_cast<std::size_t>(row)] = true;
}

// Acts on an extended key; false for one the loop does not know.
bool Move(ListState& list, int scan) {
  switch (scan) {
    case ScanUp:
      StepUp(list);
      return true;
    case ScanPgUp:
      for (int i = 0; i < PagingStep(list); ++i) StepUp(list);
      return true;
    case ScanDown:
      StepDown(list);
      return true;
    case ScanPgDn:
      for (int i = 0; i < PagingStep(list); ++i) StepDown(list);
      return true;
    case ScanHome:
      list.PageTop = list.CurrentLine = 0;
      return true;
    case ScanEnd:
      GoToEnd(list);
      return true;
    default:
      return false;
  }
}

}  // namespace

std::int64_t ChooseLine(platform::Console& console, ListState& list) {
  DrawListFrame(console, list.Window);
  list.PageTop = list.CurrentLine = 0;
  list.Rewritten.assign(static_cast<std::size_t>(list.Rows()), false);
  PaintPage(console, list);

  int key;
  for (;;) {
    key = console.ReadKey();
    if (key == KeyEnter || key == KeyEsc) break;
    const int scan = key == KeyExtended ? console.ReadKey() : 0;
    // With no row to act on, every key leaves the list and the order as they are.
    if (list.Rows() == 0) continue;
    if (key == KeySpace) {
      Switch(list);
    } else if (key == KeyEarlier) {
      list.Scenario.Order.MoveEarlier(list.CurrentLine);
    } else if (key == KeyLater) {
      list.Scenario.Order.MoveLater(list.CurrentLine);
    } else if (key != KeyExtended || !Move(list, scan)) {
      continue;
    }
    PaintPage(console, list);
  }
  if (key == KeyEsc || list.Rows() == 0) return 0;
  return list.CurrentLine + 1;
}

}  // namespace screen
