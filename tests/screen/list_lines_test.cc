// The text of a row, what marks it, and the painting of one page.
#include "screen/list_lines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "scenario/scenario.h"
#include "scenario/structure_table.h"
#include "screen/glyphs.h"
#include "screen/list_window.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using scenario::StructureEntry;

TEST(LineText, FieldsStandInTheirColumns) {
  struct Case {
    const char* name;
    StructureEntry entry;
    bool rebuild;
    std::string head;  // owner, cell, [x,y] and the names; spaces follow up to column 54
  };
  const Case cases[] = {
      {"7-character owner, cell 0",
       {"GOODGUY", "GUN", 0},
       false,
       "GOODGUY 0    [00,00]  Gun Turret"},
      {"empty owner, code twice in its row",
       {"", "SAM", 65},
       false,
       "        65   [01,01]  SAM Site"},
      {"code in two rows",
       {"BADGUY", "NUK", 999},
       false,
       "BADGUY  999  [39,15]  Power PlantAdvanced Power Plant"},
      {"code in display names",
       {"BADGUY", "Nod", 4095},
       false,
       "BADGUY  4095 [63,63]  Temple of NodHand of Nod"},
      {"row past 99 shifts the rest, lower case finds nothing",
       {"BADGUY", "gun", 6400},
       false,
       "BADGUY  6400 [00,100]  "},
      {"five-digit cell",
       {"BADGUY", "HQ", 10000},
       false,
       "BADGUY  10000 [16,156]  Communication Centre"},
      {"negative cell, empty code", {"BADGUY", "", -5}, false, "BADGUY  -5    [-5,00]  "},
      {"unknown code", {"BADGUY", "XYZ", 100}, false, "BADGUY  100  [36,01]  "},
      {"rebuild", {"NEUTRAL", "FACT", 1234}, true, "NEUTRAL 1234 [18,19]  Construction Yard"},
      // No row of the code table holds these: they get their own names, in any case.
      {"sandbag", {"BADGUY", "SBAG", 1}, false, "BADGUY  1    [01,00]  Sandbag wall"},
      {"chain link", {"BADGUY", "CYCL", 1}, false, "BADGUY  1    [01,00]  Chain link fence"},
      {"concrete", {"BADGUY", "BRIK", 1}, false, "BADGUY  1    [01,00]  Concrete wall"},
      {"barbed wire", {"BADGUY", "BARB", 1}, false, "BADGUY  1    [01,00]  Barbed wire"},
      {"wooden fence", {"BADGUY", "wood", 1}, false, "BADGUY  1    [01,00]  Wooden fence"},
      {"first civilian building",
       {"NEUTRAL", "V01", 1},
       false,
       "NEUTRAL 1    [01,00]  Civilian building"},
      {"last civilian building",
       {"NEUTRAL", "v37", 1},
       false,
       "NEUTRAL 1    [01,00]  Civilian building"},
      {"past the last", {"NEUTRAL", "V38", 1}, false, "NEUTRAL 1    [01,00]  "},
  };
  // One room for all of them, as it is reused: no text keeps anything of the one before.
  std::string room;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text(screen::BuildLineText(c.entry, c.rebuild, room));
    ASSERT_EQ(text.size(), 57u);
    EXPECT_EQ(text.substr(0, c.head.size()), c.head);
    EXPECT_EQ(text.substr(c.head.size(), 54 - c.head.size()), std::string(54 - c.head.size(), ' '));
    EXPECT_EQ(text.substr(54), c.rebuild ? screen::YesMark : screen::NoMark);
  }
}

TEST(LineText, ALongRunOfNamesGetsTheMarkRightBehindIt) {
  // A single capital letter occurs in many rows.
  const std::string names =
      "Temple of NodGuard TowerAdvanced Guard TowerGun TurretConstruction YardTechnology Centre";
  std::string room;
  EXPECT_EQ(screen::BuildLineText({"BADGUY", "T", 0}, true, room),
            "BADGUY  0    [00,00]  " + names + std::string(screen::YesMark));
}

class ListLinesTest : public testing_support::ProgramStateTest {
 protected:
  void SetUp() override {
    ProgramStateTest::SetUp();
    ListWindow.FrameColor = 14;
    ListWindow.TitleColor = 15;
    ListWindow.BackColor = 1;
    ListWindow.SelectColor = 14;
    ListWindow.ItemColor = 15;
    ListWindow.Height = 13;
    screen::InitListWindow(ListWindow, 9, 10, "Title", 59);
    scenario_.BaseSide = "BadGuy";
  }
  // The rows: the table, then the kept entries, marked as given.
  void MakeRows(scenario::StructureTable table, std::vector<scenario::KeptEntry> kept,
                const std::vector<std::uint8_t>& marked) {
    scenario_.Table = std::move(table);
    scenario_.Kept = std::move(kept);
    scenario_.Order.Start(marked);
    list_.Rewritten.assign(marked.size(), false);
  }
  std::string Row(std::int64_t row) {
    std::string room;
    return std::string(screen::RowText(list_, row, room));
  }
  scenario::Scenario scenario_;
  screen::ListState list_{scenario_};
  screen::ListWindowState& ListWindow = list_.Window;
};

TEST_F(ListLinesTest, ARowsTextIsTheWindowsWidthUntilSpaceRewritesItsMark) {
  const std::string yes(screen::YesMark), no(screen::NoMark);
  MakeRows({{"BADGUY", "GUN", 65}, {"NEUTRAL", "T", 0}, {"", "", -5}},
           {{"GUN", "100000000", 481}, {"LONGCODE9", " 7 ; seven", 0}},
           {false, true, false, true, false});
  struct Case {
    std::int64_t row;
    std::string want;
  } cases[] = {
      {0, "BADGUY  65   [01,01]  Gun Turret" + std::string(22, ' ') + no + "  "},
      // Names past column 54 push the mark back, and cutting to 59 characters cuts it short.
      {1, "NEUTRAL 0    [00,00]  Temple of NodGuard TowerAdvanced Guar"},
      {2, "        -5    [-5,00]  " + std::string(31, ' ') + no + "  "},
      // A kept entry: no owner, the game's cell, its code (at most 8 characters) and what it is.
      {3, "        481  [33,07]  GUN: not there at the start" + std::string(5, ' ') + yes + "  "},
      {4, "        0    [00,00]  LONGCODE: not there at the start" + no + "  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(Row(c.row), c.want);
    EXPECT_EQ(Row(c.row).size(), 59u);
  }
  // Space writes its mark over the first 54 characters: the padding and the long names go.
  list_.Rewritten[1] = list_.Rewritten[0] = true;
  EXPECT_EQ(Row(0), "BADGUY  65   [01,01]  Gun Turret" + std::string(22, ' ') + no);
  EXPECT_EQ(Row(1), "NEUTRAL 0    [00,00]  Temple of NodGuard TowerAdvanced" + yes);
}

TEST_F(ListLinesTest, RowsTheGameWillNotRebuildAsTheyStandAreMarked) {
  struct Case {
    const char* name;
    StructureEntry entry;
    std::string baseSide;
    bool marked;
  };
  const Case cases[] = {
      {"the base side's building", {"BADGUY", "FACT", 1}, "BadGuy", false},
      {"in any case", {"BADGUY", "fact", 1}, "BadGuy", false},
      {"a civilian building of the base side", {"GOODGUY", "V12", 1}, "GoodGuy", false},
      {"another side's", {"GOODGUY", "FACT", 1}, "BadGuy", true},
      {"a side the game does not know", {"RENEGAD", "FACT", 1}, "BadGuy", true},
      {"no owner", {"", "FACT", 1}, "BadGuy", true},
      {"sandbag wall", {"BADGUY", "SBAG", 1}, "BadGuy", true},
      {"chain link fence", {"BADGUY", "CYCL", 1}, "BadGuy", true},
      {"concrete wall", {"BADGUY", "brik", 1}, "BadGuy", true},
      {"barbed wire", {"BADGUY", "BARB", 1}, "BadGuy", true},
      {"wooden fence", {"BADGUY", "WOOD", 1}, "BadGuy", true},
      {"a code the computer cannot build", {"BADGUY", "XYZ", 1}, "BadGuy", true},
      {"no code", {"BADGUY", "", 1}, "BadGuy", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scenario_.BaseSide = c.baseSide;
    MakeRows({c.entry}, {}, {false});
    EXPECT_EQ(screen::WontRebuild(list_, 0), c.marked);
  }
  scenario_.BaseSide = "BadGuy";
  MakeRows({}, {{"GUN", "0", 0}, {"CYCL", "0", 0}, {"GUN ", "0", 0}}, {true, true, true});
  EXPECT_FALSE(screen::WontRebuild(list_, 0)) << "a kept entry is the base side's";
  EXPECT_TRUE(screen::WontRebuild(list_, 1)) << "a wall";
  EXPECT_TRUE(screen::WontRebuild(list_, 2)) << "a code with a blank is not the game's";
}

// The list area is columns 10-70, rows 13-22; each line is its mark cell and its 59 characters,
// and a marked row's place fills the three cells after its YES.
TEST_F(ListLinesTest, PaintPageShowsUpToTenRowsWithTheirPlacesWithoutScrolling) {
  struct Case {
    int rows;
    int top;      // row that starts the page (from 1)
    int current;  // highlighted row
    int shown;    // rows on the page
  };
  const Case cases[] = {
      {0, 1, 1, 0},  // empty list: the area is only cleared
      {3, 1, 2, 3},
      {10, 1, 10, 10},  // a marked bottom row fills its last cell, and nothing scrolls
      {11, 1, 1, 10},
      {11, 2, 11, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows from " << c.top);
    // Every row on cell k, every other one marked: a fresh list numbers them downward.
    scenario::StructureTable table;
    std::vector<std::uint8_t> marked;
    for (int i = 1; i <= c.rows; ++i) {
      table.push_back({i % 3 == 0 ? "NEUTRAL" : "BADGUY", "GUN", static_cast<std::int16_t>(i)});
      marked.push_back(i % 2 == 0);
    }
    MakeRows(table, {}, marked);
    screen::DrawListFrame(testing_support::TheConsole(), ListWindow);
    // Leftovers that the page must clear.
    TheConsole().PlaceCursor(5, 1);
    TheConsole().WriteText("junk");
    TheConsole().PlaceCursor(1, 10);
    TheConsole().WriteText("junk");
    list_.PageTop = c.top - 1;
    list_.CurrentLine = c.current - 1;
    screen::PaintPage(testing_support::TheConsole(), list_);

    const auto& console = TheConsole().State();
    for (int row = 0; row < 10; ++row) {
      SCOPED_TRACE(testing::Message() << "row " << 13 + row);
      const int k = c.top + row;
      std::string want(61, ' ');
      if (row < c.shown) {
        want = std::string(k % 3 == 0 ? "!" : " ") + Row(k - 1);
        if (scenario_.Order.Rebuild(k - 1)) {
          want.resize(58);
          want += scenario::BaseKey(scenario_.Order.Place(k - 1));
        }
        want.resize(61, ' ');
      }
      std::string shown;
      for (int x = 10; x <= 70; ++x) shown += static_cast<char>(console.At(x, 13 + row).Ch);
      EXPECT_EQ(shown, want);
      const int color = row < c.shown && k == c.current ? 14 : 15;
      for (int x = 10; x <= 70; ++x) {
        EXPECT_EQ(console.At(x, 13 + row).Bg, 1);
        if (row < c.shown && (x <= 69 || scenario_.Order.Rebuild(k - 1))) {
          EXPECT_EQ(console.At(x, 13 + row).Fg, color) << x;
        }
      }
    }
    // The frame around the area is untouched, and the list area is the window again.
    for (int x = 9; x <= 72; ++x)
      EXPECT_EQ(console.At(x, 23).Ch, x == 9 ? 210 : x == 72 ? 212 : 211);
    EXPECT_EQ(console.At(9, 12).Ch, 215) << "nothing scrolled";
    EXPECT_EQ(console.Left, 10);
    EXPECT_EQ(console.Top, 13);
    EXPECT_EQ(console.Right, 70);
    EXPECT_EQ(console.Bottom, 22);
  }
}

TEST_F(ListLinesTest, PlacesPast999ShowAsASign) {
  std::vector<std::uint8_t> marked(1002, true);
  scenario::StructureTable table(1002, {"BADGUY", "GUN", 1});
  MakeRows(table, {}, marked);
  screen::DrawListFrame(testing_support::TheConsole(), ListWindow);
  list_.PageTop = list_.CurrentLine = 0;
  screen::PaintPage(testing_support::TheConsole(), list_);
  const auto place = [](int row) {
    std::string cells;
    for (int x = 68; x <= 70; ++x) cells += static_cast<char>(TheConsole().State().At(x, row).Ch);
    return cells;
  };
  EXPECT_EQ(place(13), "1k+");  // 1001
  EXPECT_EQ(place(14), "1k+");  // 1000
  EXPECT_EQ(place(15), "999");
}

}  // namespace
