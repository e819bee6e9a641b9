// The rebuild order: a fresh list's numbering, the old section's order dealt over it, and the
// changes the keys make.
#include "scenario/rebuild_order.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using scenario::RebuildOrder;

// Every row's place, -1 for none; and the rows by place must agree with it.
std::vector<std::int64_t> Places(const RebuildOrder& order) {
  // Besides collecting the places, this checks that RowAt undoes Place for each marked row. Two
  // rows sharing a place would fail, since RowAt can give back just one of them.
  std::vector<std::int64_t> places;
  std::int64_t marked = 0;
  for (std::int64_t row = 0; row < order.Rows(); ++row) {
    places.push_back(order.Place(row));
    if (order.Rebuild(row)) {
      ++marked;
      EXPECT_EQ(order.RowAt(order.Place(row)), row) << "row " << row;
    }
  }
  EXPECT_EQ(order.Count(), marked);
  return places;
}

// A fresh list gives place 0 to the last marked row and counts up towards the first. The rows in
// Old then share out the places they hold among themselves, smallest first, in Old's sequence.
// With four marked rows numbered 3, 2, 1, 0 and Old {0, 3}, those two rows hold places 3 and 0;
// row 0 comes first and takes 0, row 3 takes 3, and rows 1 and 2 keep 2 and 1.
TEST(RebuildOrder, AFreshListNumbersItsMarkedRowsDownwardAndTheOldOrderIsDealtOverIt) {
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Marked;
    std::vector<std::int64_t> Old;  // rows in the order the game read their entries
    std::vector<std::int64_t> Places;
  } cases[] = {
      {"nothing marked", {false, false}, {}, {-1, -1}},
      {"no old section", {true, false, true, true}, {}, {2, -1, 1, 0}},
      {"an old section in the same order", {true, true, true}, {2, 1, 0}, {2, 1, 0}},
      {"reversed", {true, true, true}, {0, 1, 2}, {0, 1, 2}},
      {"rows the old section names take its order among their own places",
       {true, true, true, true},
       {0, 3},
       {0, 2, 1, 3}},
      {"the others keep theirs", {true, true, true, true, true}, {1, 3}, {4, 1, 2, 3, 0}},
      {"unmarked rows stay unplaced", {false, true, false, true}, {1, 3}, {-1, 0, -1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RebuildOrder order;
    order.Start(c.Marked, c.Old);
    EXPECT_EQ(Places(order), c.Places);
  }
}

// Switching a row on inserts it at the place of the nearest marked row above it, and the places
// from there on go up by one. On 3 finds row 2 at place 1, so row 3 takes 1, row 2 gets 2 and row
// 0 gets 3. After Later 4, row 2 stands at 0 instead, so row 3 takes 0.
TEST(RebuildOrder, KeysChangeTheOrderAsTheListWouldNumberIt) {
  // Five rows; rows 0, 2 and 4 marked and numbered 2, 1, 0 as a fresh list numbers them.
  enum Op { On, Off, Earlier, Later };
  struct Case {
    const char* Name;
    std::vector<std::pair<Op, std::int64_t>> Ops;
    std::vector<std::int64_t> Places;
    // Cases that only switch rows keep this default, which matches the start value of the flag in
    // the loop below.
    bool LastChanged = true;  // what the last move returned
  } cases[] = {
      {"a row switched on goes just before the nearest marked row above it",
       {{On, 3}},
       {3, -1, 2, 1, 0}},
      {"on the first row, with none above: last", {{Off, 0}, {On, 0}}, {2, -1, 1, -1, 0}},
      {"above every marked row: last", {{On, 1}}, {3, 2, 1, -1, 0}},
      {"below every marked row", {{Off, 4}, {On, 4}}, {2, -1, 1, -1, 0}},
      {"switching on and off again restores it", {{On, 3}, {Off, 3}}, {2, -1, 1, -1, 0}},
      {"switched off, the places after it close up", {{Off, 4}}, {1, -1, 0, -1, -1}},
      {"the first place off", {{Off, 2}}, {1, -1, -1, -1, 0}},
      {"after a hand-set order, on goes before the one above",
       {{Later, 4}, {On, 3}},
       {3, -1, 1, 0, 2}},
      {"earlier swaps with the place before", {{Earlier, 0}}, {1, -1, 2, -1, 0}},
      {"later swaps with the place after", {{Later, 4}}, {2, -1, 0, -1, 1}},
      {"earlier at 000 does nothing", {{Earlier, 4}}, {2, -1, 1, -1, 0}, false},
      {"later on the last place does nothing", {{Later, 0}}, {2, -1, 1, -1, 0}, false},
      {"an unmarked row does not move", {{Earlier, 1}}, {2, -1, 1, -1, 0}, false},
      {"all the way", {{Later, 4}, {Later, 4}, {Later, 4}}, {1, -1, 0, -1, 2}, false},
      {"the only marked row", {{Off, 0}, {Off, 2}, {Earlier, 4}}, {-1, -1, -1, -1, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RebuildOrder order;
    order.Start(std::vector<std::uint8_t>{1, 0, 1, 0, 1});
    bool changed = true;
    for (const auto& [op, row] : c.Ops) {
      switch (op) {
        case On:
          order.SwitchOn(row);
          break;
        case Off:
          order.SwitchOff(row);
          break;
        case Earlier:
          // Each move overwrites the result of the one before. Of three Later moves on row 4, two
          // succeed and the third, on the last place, leaves false.
          changed = order.MoveEarlier(row);
          break;
        case Later:
          changed = order.MoveLater(row);
          break;
      }
    }
    EXPECT_EQ(Places(order), c.Places);
    EXPECT_EQ(changed, c.LastChanged);
  }
}

// The steps share one order and each works on what the earlier ones left, so their sequence
// matters. After switching row 1 on and row 2 off, three rows are still marked, enough for the
// moves at places 1 and 0 to succeed. Starting again comes last because it leaves a single row.
TEST(RebuildOrder, EveryChangeOfTheOrderIsCountedAndNothingElse) {
  // What a measure of the rewrite was taken with tells by this count whether it still holds.
  RebuildOrder order;
  const std::vector<std::uint8_t> marked = {true, false, true, true};
  order.Start(marked);
  struct Step {
    const char* Name;
    // Tells whether the step went as its name says; the refused moves are negated so that a
    // refusal gives true.
    bool (*Do)(RebuildOrder&);
    bool Changes;
  } steps[] = {
      {"switching on a marked row", [](RebuildOrder& o) { o.SwitchOn(0); return true; }, false},
      {"switching off an unmarked row", [](RebuildOrder& o) { o.SwitchOff(1); return true; },
       false},
      {"moving the first place earlier",
       [](RebuildOrder& o) { return !o.MoveEarlier(o.RowAt(0)); }, false},
      {"moving the last place later",
       [](RebuildOrder& o) { return !o.MoveLater(o.RowAt(o.Count() - 1)); }, false},
      {"switching on", [](RebuildOrder& o) { o.SwitchOn(1); return true; }, true},
      {"switching off", [](RebuildOrder& o) { o.SwitchOff(2); return true; }, true},
      {"moving earlier", [](RebuildOrder& o) { return o.MoveEarlier(o.RowAt(1)); }, true},
      {"moving later", [](RebuildOrder& o) { return o.MoveLater(o.RowAt(0)); }, true},
      {"starting again",
       [](RebuildOrder& o) {
         o.Start(std::vector<std::uint8_t>{true});
         return true;
       },
       true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    const std::uint64_t before = order.Revision();
    ASSERT_TRUE(step.Do(order));
    // A difference is enough: the count may rise by more than one for a change.
    EXPECT_EQ(order.Revision() != before, step.Changes);
  }
}

}  // namespace
