// The key loop: moving the current line and the page, flipping marks, and how the loop ends.
#include "screen/key_loop.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "platform/console/display.h"
#include "scenario/scenario.h"
#include "scenario/structure_table.h"
#include "screen/glyphs.h"
#include "screen/list_lines.h"
#include "screen/list_window.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

// Each of these keys arrives as two bytes, a zero and then a code. The length must be given,
// because a string built from the literal alone would end at the zero byte and be empty.
const std::string Up("\0H", 2), PgUp("\0I", 2), Down("\0P", 2), PgDn("\0Q", 2), Home("\0G", 2),
    End("\0O", 2);

std::string Times(const std::string& key, int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += key;
  return keys;
}

// The list area: columns 10-70, rows 13-22. Line k shows the structure on cell k.
int CellShownOn(int row) {
  std::string digits;
  // These columns hold the cell number. Blanks give 0, which stands for a row without a line, as
  // MakeList numbers its cells from 1.
  for (int x = 19; x <= 22; ++x) digits += static_cast<char>(TheConsole().State().At(x, row).Ch);
  return digits.find_first_not_of(' ') == std::string::npos ? 0 : std::stoi(digits);
}

class KeyLoopTest : public testing_support::ProgramStateTest {
 protected:
  void SetUp() override {
    ProgramStateTest::SetUp();
    ListWindow.Height = 13;
  }

  // The table and the list as the selection screen builds them: every third row marked.
  void MakeList(int lines, const std::string& code = "GUN") {
    // Clearing the table lets a test call this again for every case; Order.Start below then
    // replaces the marks and places of the previous case.
    scenario_.Table.clear();
    std::vector<std::uint8_t> marked;
    for (int i = 1; i <= lines; ++i) {
      // The cell equals the line's position counted from 1, so a cell number read off the screen
      // tells which line is shown there.
      scenario_.Table.push_back({"BADGUY", code, static_cast<std::int16_t>(i)});
      marked.push_back(i % 3 == 0);
    }
    scenario_.BaseSide = "BadGuy";
    scenario_.Order.Start(marked);
    ListWindow.FrameColor = 14;
    ListWindow.TitleColor = 15;
    ListWindow.BackColor = 1;
    ListWindow.SelectColor = 14;
    ListWindow.ItemColor = 15;
    screen::InitListWindow(ListWindow, 9, 10,
                           "Owner   Cell [ X, Y]  Structure Name                Rebuild", 59);
  }

  std::int64_t Choose(const std::string& keys) {
    // The keys have to end with Enter or Esc, which is what makes ChooseLine return.
    testing_support::TheConsole().UseDisplay(platform::MakeScriptedDisplay(keys));
    return screen::ChooseLine(testing_support::TheConsole(), list_);
  }

  // Every row's place, -1 for none.
  std::vector<std::int64_t> Places() {
    std::vector<std::int64_t> places;
    for (std::int64_t row = 0; row < scenario_.Order.Rows(); ++row)
      places.push_back(scenario_.Order.Place(row));
    return places;
  }
  std::string Text(std::int64_t row) {
    // The result is copied into a string of its own, so what the caller keeps does not depend on
    // this local.
    std::string room;
    return std::string(screen::RowText(list_, row, room));
  }

  scenario::Scenario scenario_;
  // Members are built in the order they are declared: the scenario has to exist before the list
  // made from it, and the list before the reference to its window.
  screen::ListState list_{scenario_};
  screen::ListWindowState& ListWindow = list_.Window;
};

TEST_F(KeyLoopTest, ThePageFollowsTheCurrentLine) {
  struct Case {
    const char* name;
    int lines;
    std::string keys;
    int top, current;
  };
  const Case cases[] = {
      {"Up on the first line", 5, Up, 1, 1},
      {"PgUp near the top stops at the first line", 20, Times(Down, 4) + PgUp, 1, 1},
      {"PgUp moves the page along", 30, Times(Down, 19) + Times(Up, 5) + PgUp, 6, 6},
      {"Up at the top of the page moves the page", 12, Times(Down, 11) + Times(Up, 10), 2, 2},
      {"Down on the last line", 3, Times(Down, 3), 1, 3},
      {"PgDn stays on the page", 30, PgDn, 1, 10},
      {"a second PgDn keeps the current line on the bottom row", 30, PgDn + PgDn, 10, 19},
      {"PgDn stops at the last line", 12, Times(Down, 9) + PgDn, 3, 12},
      {"a short list never scrolls", 5, PgDn, 1, 5},
      {"exactly a page: Down to the bottom row", 10, Times(Down, 9), 1, 10},
      {"exactly a page: Down on the last line", 10, Times(Down, 10), 1, 10},
      {"Down from the bottom row scrolls", 11, Times(Down, 10), 2, 11},
      {"other keys change nothing", 30, Down + "a7\t\bx=" + std::string("\0;\0K\0M\0S", 8) + Down,
       1, 3},
      {"Home goes to the first row", 30, Times(Down, 19) + Home, 1, 1},
      {"End to the last, on the bottom row", 30, End, 21, 30},
      {"End and Up", 30, End + Up, 21, 29},
      {"End on a short list", 5, End, 1, 5},
      {"End on exactly a page", 10, End, 1, 10},
      {"Home on the first row", 3, Home, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeList(c.lines);
    EXPECT_EQ(Choose(c.keys + "\r"), c.current) << "Enter returns the current line's position";
    const auto& console = TheConsole().State();
    int highlighted = 0;
    for (int row = 0; row < 10; ++row) {
      const int line = c.top + row;
      EXPECT_EQ(CellShownOn(13 + row), line <= c.lines ? line : 0) << "row " << 13 + row;
      // Column 11 is the first column of a line's text, and its colour tells the current line from
      // the others.
      if (line <= c.lines && console.At(11, 13 + row).Fg == ListWindow.SelectColor) {
        EXPECT_EQ(line, c.current);
        ++highlighted;
      }
    }
    // Without this count, a page with no highlighted line would pass, since the check inside the
    // loop would never run.
    EXPECT_EQ(highlighted, 1);
  }
}

TEST_F(KeyLoopTest, SpaceSwitchesTheRowAndRewritesItsMark) {
  MakeList(4);
  // Row 3 starts marked (every third structure is). Row 2 switched on has no marked row above
  // it and goes last; row 3 switched off and on again goes just before row 2.
  const std::string keys = Down + " " + Down + " " + " " + "\r";
  EXPECT_EQ(Choose(keys), 3);
  EXPECT_EQ(Places(), (std::vector<std::int64_t>{-1, 1, 0, -1}));

  const std::string second = Text(1);
  // The mark replaces everything from position 54 on, so a switched row ends up with 54 + 3 = 57
  // characters.
  EXPECT_EQ(second, second.substr(0, 54) + std::string(screen::YesMark));
  EXPECT_EQ(second.size(), 57u) << "the padding spaces are gone";
  EXPECT_EQ(Text(2).size(), 57u);
  EXPECT_EQ(Text(2).substr(54), screen::YesMark);
  EXPECT_EQ(Text(3).size(), 59u) << "untouched";

  // On screen the mark stands in columns 65-67, under "Rebuild", and the place after it.
  const auto cells = [](int row, int from, int to) {
    std::string text;
    for (int x = from; x <= to; ++x) text += static_cast<char>(TheConsole().State().At(x, row).Ch);
    return text;
  };
  // Text position 0 stands in column 11, which puts position 54 in column 65. The place follows
  // the mark directly, in columns 68-70.
  EXPECT_EQ(cells(14, 65, 70), std::string(screen::YesMark) + "001");
  EXPECT_EQ(cells(15, 65, 70), std::string(screen::YesMark) + "000");
  EXPECT_EQ(cells(16, 65, 70), std::string(screen::NoMark) + "   ");
}

TEST_F(KeyLoopTest, SpaceCutsNamesThatReachPastColumn54) {
  MakeList(1, "T");
  // Makes sure the name really runs into the mark's position; with a shorter name the test would
  // show nothing about cutting.
  ASSERT_EQ(Text(0).substr(54), " Guar") << "no room left for the mark";
  // The single row starts unmarked, since only every third one is marked, so this Space switches
  // it on.
  Choose(" \r");
  EXPECT_EQ(Text(0), "BADGUY  1    [01,00]  Temple of NodGuard TowerAdvanced" +
                         std::string(screen::YesMark));
}

TEST_F(KeyLoopTest, EscReturnsZeroAndKeepsTheChangedOrder) {
  MakeList(7);
  // Rows 2 and 5 start at places 1 and 0. Space puts row 0 last at 2; Space on row 1 takes that
  // place and pushes row 0 to 3; the plus then swaps row 2 with row 1, giving 2 and 1. Esc changes
  // the return value and undoes none of this.
  EXPECT_EQ(Choose(" " + Down + " " + Down + "+\x1b"), 0);
  EXPECT_EQ(Places(), (std::vector<std::int64_t>{3, 1, 2, -1, -1, 0, -1}));
  MakeList(7);
  EXPECT_EQ(Choose(Times(Down, 6) + "\r"), 7);
}

// A move at either end, or on a row without a place, leaves the order alone. In the switched-on
// case row 0 goes last at 2, and two minuses bring it to 0, pushing rows 5 and 2 back to 1 and 2.
TEST_F(KeyLoopTest, MinusAndPlusMoveTheCurrentRowInTheRebuildOrderOnly) {
  // Rows 3 and 6 marked: a fresh list gives them places 1 and 0.
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::int64_t> places;
  };
  const Case cases[] = {
      {"earlier", Times(Down, 2) + "-", {-1, -1, 0, -1, -1, 1}},
      {"and back", Times(Down, 2) + "-+", {-1, -1, 1, -1, -1, 0}},
      {"later on the last place", Times(Down, 2) + "+", {-1, -1, 1, -1, -1, 0}},
      {"earlier on 000", End + "-", {-1, -1, 1, -1, -1, 0}},
      {"later from 000", End + "+", {-1, -1, 0, -1, -1, 1}},
      {"on a row without a place", "-+", {-1, -1, 1, -1, -1, 0}},
      {"switched on, it goes last, then forward", " --", {0, -1, 2, -1, -1, 1}},
      {"past the front", " ---", {0, -1, 2, -1, -1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeList(6);
    Choose(c.keys + "\r");
    EXPECT_EQ(Places(), c.places);
    for (int row = 0; row < 6; ++row)
      EXPECT_EQ(CellShownOn(13 + row), row + 1) << "the rows stay where they are in the list";
  }
}

// Writes a mark into a list-area cell that no line reaches at every key read, and notes at the
// next read whether a repaint cleared it.
class RepaintProbe final : public platform::Display {
 public:
  RepaintProbe(std::vector<std::string> keys, std::vector<bool>& repainted)
      : repainted_(repainted) {
    // Every byte carries a flag for the last one of its key, so that a two-byte key is probed
    // once, after it is complete.
    for (const auto& key : keys)
      for (std::size_t i = 0; i < key.size(); ++i) bytes_.push_back({key[i], i + 1 == key.size()});
  }
  void Show(const platform::ConsoleState&) override {}
  int ReadKey() override {
    // The star written at the previous read is gone if the list was painted in between.
    if (marked_) repainted_.push_back(TheConsole().State().At(70, 13).Ch != '*');
    marked_ = false;
    // Once the script is used up, Enter is returned for good, so the loop under test always gets a
    // key that ends it.
    if (next_ >= bytes_.size()) return 13;
    const auto [byte, last] = bytes_[next_++];
    if (last) {
      // The position counts from the corner of the list area at column 10, row 13, so this is
      // column 70, row 13, the cell looked at above.
      TheConsole().PlaceCursor(61, 1);
      TheConsole().WriteChar('*');
      marked_ = true;
    }
    return static_cast<unsigned char>(byte);
  }
  void Stop(const std::string&) override {}
  bool StreamsTranscript() const override { return false; }

 private:
  std::vector<std::pair<char, bool>> bytes_;
  std::size_t next_ = 0;
  bool marked_ = false;
  // The findings go into the caller's vector because the probe itself is handed over to the
  // console.
  std::vector<bool>& repainted_;
};

// A moving key repaints even when it changes nothing, as Up on the first line or a minus on an
// unmarked row does. On an empty list none of the keys tried here repaints.
TEST_F(KeyLoopTest, OnlyTheMovingKeysAndSpaceRepaint) {
  struct Case {
    const char* name;
    int lines;
    std::string key;
    bool repaints;
    int result;  // after Enter
  };
  const Case cases[] = {
      {"Space", 3, " ", true, 1},
      {"Up on the first line", 3, Up, true, 1},
      {"Down", 3, Down, true, 2},
      {"PgUp", 3, PgUp, true, 1},
      {"PgDn", 3, PgDn, true, 3},
      {"letter", 3, "a", false, 1},
      {"digit", 3, "7", false, 1},
      {"Tab", 3, "\t", false, 1},
      {"Backspace", 3, "\b", false, 1},
      {"Home", 3, Home, true, 1},
      {"End", 3, End, true, 3},
      {"earlier", 3, "-", true, 1},
      {"later", 3, "+", true, 1},
      {"x", 3, "x", false, 1},
      {"=", 3, "=", false, 1},
      {"F1", 3, std::string("\0;", 2), false, 1},
      {"Space on an empty list", 0, " ", false, 0},
      {"Up on an empty list", 0, Up, false, 0},
      {"Down on an empty list", 0, Down, false, 0},
      {"PgUp on an empty list", 0, PgUp, false, 0},
      {"PgDn on an empty list", 0, PgDn, false, 0},
      {"End on an empty list", 0, End, false, 0},
      {"earlier on an empty list", 0, "-", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeList(c.lines);
    std::vector<bool> repainted;
    TheConsole().UseDisplay(
        std::make_unique<RepaintProbe>(std::vector<std::string>{c.key, "\r"}, repainted));
    EXPECT_EQ(screen::ChooseLine(testing_support::TheConsole(), list_), c.result);
    // The one entry comes from the read that fetches Enter and judges the key before it. The star
    // written along with Enter is never judged, as no read follows.
    ASSERT_EQ(repainted.size(), 1u);
    EXPECT_EQ(repainted[0], c.repaints);
  }
}

// With no lines the current position is 0, so Enter returns the same value as Esc. The keys before
// it must neither reach for a row nor move the position off 0.
TEST_F(KeyLoopTest, AnEmptyListEndsWithZeroEitherWay) {
  for (const std::string end : {"\r", "\x1b"}) {
    MakeList(0);
    EXPECT_EQ(Choose(" " + Up + Down + PgUp + PgDn + Home + End + "-+" + end), 0);
    EXPECT_EQ(scenario_.Order.Rows(), 0);
    for (int row = 13; row <= 22; ++row) EXPECT_EQ(CellShownOn(row), 0);
  }
}

}  // namespace
