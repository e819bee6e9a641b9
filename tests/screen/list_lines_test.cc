// The text of a structure line, the list that holds the lines, and the painting of one page.
#include "screen/list_lines.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/console/console.h"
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
    std::string head;  // owner, cell, [x,y] and the names; spaces follow up to column 54
  };
  const Case cases[] = {
      {"7-character owner, cell 0", {"GOODGUY", "GUN", 0, false},
       "GOODGUY 0    [00,00]  Gun Turret"},
      {"empty owner, code twice in its row", {"", "SAM", 65, false},
       "        65   [01,01]  SAM Site"},
      {"code in two rows", {"BADGUY", "NUK", 999, false},
       "BADGUY  999  [39,15]  Power PlantAdvanced Power Plant"},
      {"code in display names", {"BADGUY", "Nod", 4095, false},
       "BADGUY  4095 [63,63]  Temple of NodHand of Nod"},
      {"row past 99 shifts the rest, lower case finds nothing", {"BADGUY", "gun", 6400, false},
       "BADGUY  6400 [00,100]  "},
      {"five-digit cell", {"BADGUY", "HQ", 10000, false},
       "BADGUY  10000 [16,156]  Communication Centre"},
      {"negative cell, empty code", {"BADGUY", "", -5, false}, "BADGUY  -5    [-5,00]  "},
      {"unknown code", {"BADGUY", "XYZ", 100, false}, "BADGUY  100  [36,01]  "},
      {"rebuild", {"NEUTRAL", "FACT", 1234, true}, "NEUTRAL 1234 [18,19]  Construction Yard"},
  };
  // One room for all of them, as it is reused: no text keeps anything of the one before.
  std::string room;
  screen::CodeNames names;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text(screen::BuildLineText(names, c.entry, room));
    ASSERT_EQ(text.size(), 57u);
    EXPECT_EQ(text.substr(0, c.head.size()), c.head);
    EXPECT_EQ(text.substr(c.head.size(), 54 - c.head.size()), std::string(54 - c.head.size(), ' '));
    EXPECT_EQ(text.substr(54), c.entry.Rebuild ? screen::YesMark : screen::NoMark);
  }
}

TEST(LineText, ALongRunOfNamesGetsTheMarkRightBehindIt) {
  // A single capital letter occurs in many rows.
  const std::string names =
      "Temple of NodGuard TowerAdvanced Guard TowerGun TurretConstruction YardTechnology Centre";
  std::string room;
  screen::CodeNames codeNames;
  EXPECT_EQ(screen::BuildLineText(codeNames, {"BADGUY", "T", 0, true}, room),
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
  }
  void TearDown() override {
    screen::FreeLines(list_);
    ProgramStateTest::TearDown();
  }
  scenario::StructureTable table_;
  screen::ListState list_{table_};
  screen::ListWindowState& ListWindow = list_.Window;
};

TEST_F(ListLinesTest, LinesInPreparedRoomAndBeyondItFormOneList) {
  // Room made for fewer lines than are appended: the list runs on in blocks past it, and every
  // line keeps its entry, its links and the text made from the entry.
  constexpr std::int64_t Prepared = 30000, Appended = 34000;
  for (std::int64_t i = 1; i <= Appended; ++i)
    table_.push_back({"BADGUY", "GUN", static_cast<std::int16_t>(i % 4096), false});
  screen::PrepareLines(list_, Prepared);
  for (std::int64_t i = 1; i <= Appended; ++i) screen::AppendEntryLine(list_, i);
  const screen::ListLine* line = ListWindow.ListHead;
  const screen::ListLine* prev = line;
  std::string room;
  for (std::int64_t i = 1; i <= Appended; ++i) {
    ASSERT_NE(line, nullptr) << i;
    ASSERT_EQ(line->Index, i);
    std::string want(screen::BuildLineText(list_.Names, scenario::Entry(table_, i), room));
    want.resize(59, ' ');
    ASSERT_EQ(std::string_view(screen::TextOf(list_, *line)), want);
    ASSERT_EQ(line->Prev, prev);
    prev = line;
    line = line->Next;
  }
  EXPECT_EQ(line, nullptr);
  screen::FreeLines(list_);
  // Room is made again for the next list, a short one, which runs on past it too.
  screen::PrepareLines(list_, 2);
  screen::AppendEntryLine(list_, 1);
  screen::AppendEntryLine(list_, 2);
  screen::AppendEntryLine(list_, 3);
  EXPECT_EQ(ListWindow.ListHead->Next->Index, 2);
  EXPECT_EQ(ListWindow.ListHead->Next->Prev, ListWindow.ListHead);
  EXPECT_EQ(ListWindow.ListHead->Next->Next->Index, 3);
  screen::FreeLines(list_);
}

TEST_F(ListLinesTest, AnEntrysLineGetsItsTextWhenFirstShownAsIfMadeAtOnce) {
  table_ = {{"BADGUY", "GUN", 65, false},
            {"NEUTRAL", "T", 0, true},  // names past column 54
            {"", "", -5, true},
            {"BADGUY", "FACT", 1234, false}};
  for (std::int64_t i = 1; i <= scenario::StructureCount(table_); ++i)
    screen::AppendEntryLine(list_, i);
  const screen::ListLine* line = ListWindow.ListHead;
  for (std::int64_t i = 1; i <= scenario::StructureCount(table_); ++i, line = line->Next) {
    SCOPED_TRACE(i);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Text, nullptr) << "made before it is needed";
    std::string room;
    std::string want(
        screen::BuildLineText(list_.Names, scenario::Entry(table_, i), room).substr(0, 59));
    want.resize(59, ' ');
    EXPECT_EQ(screen::TextOf(list_, *line), want);
    EXPECT_EQ(screen::TextOf(list_, *line).data(), line->Text->data()) << "kept once made";
  }
  EXPECT_EQ(line, nullptr);

  // Painting makes the texts of the lines it shows, and only those.
  screen::FreeLines(list_);
  table_.resize(20, {"BADGUY", "SAM", 9, false});
  for (std::int64_t i = 1; i <= 20; ++i) screen::AppendEntryLine(list_, i);
  testing_support::TheConsole().SetTextWindow(10, 11, 70, 21);
  screen::PaintPage(testing_support::TheConsole(), list_, ListWindow.ListHead->Next, ListWindow.ListHead->Next);
  int made = 0;
  for (const screen::ListLine* l = ListWindow.ListHead; l != nullptr; l = l->Next)
    made += l->Text != nullptr ? 1 : 0;
  EXPECT_EQ(made, ListWindow.Height - 3);
  EXPECT_EQ(ListWindow.ListHead->Text, nullptr) << "above the page";
  EXPECT_EQ(testing_support::RowText(11).substr(9, 60),
            std::string(" ").append(screen::TextOf(list_, *ListWindow.ListHead->Next)));
}

// The 57 characters of an entry's text, cut or padded to the window's width.
TEST_F(ListLinesTest, ALinesTextIsExactlyTheWindowsWidth) {
  table_ = {{"BADGUY", "GUN", 65, true}};
  std::string room;
  const std::string built(screen::BuildLineText(list_.Names, scenario::Entry(table_, 1), room));
  ASSERT_EQ(built.size(), 57u);
  for (const int width : {59, 57, 56, 20}) {
    SCOPED_TRACE(width);
    screen::FreeLines(list_);
    ListWindow.Width = width;
    screen::AppendEntryLine(list_, 1);
    std::string want = built.substr(0, static_cast<std::size_t>(width));
    want.resize(static_cast<std::size_t>(width), ' ');
    EXPECT_EQ(std::string_view(screen::TextOf(list_, *ListWindow.ListHead)), want);
  }
}

TEST_F(ListLinesTest, LinesAreLinkedInTheOrderAppended) {
  table_.resize(5, {"BADGUY", "SAM", 9, false});
  for (std::int64_t i = 1; i <= 5; ++i) screen::AppendEntryLine(list_, i);
  const screen::ListLine* line = ListWindow.ListHead;
  const screen::ListLine* prev = line;  // the first line links back to itself
  for (std::int64_t i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Index, i);
    EXPECT_EQ(line->Prev, prev);
    prev = line;
    line = line->Next;
  }
  EXPECT_EQ(line, nullptr);
  EXPECT_EQ(list_.Tail, prev);

  screen::FreeLines(list_);
  EXPECT_EQ(ListWindow.ListHead, nullptr);
  screen::AppendEntryLine(list_, 1);
  ASSERT_NE(ListWindow.ListHead, nullptr);
  EXPECT_EQ(ListWindow.ListHead->Prev, ListWindow.ListHead);
  EXPECT_EQ(ListWindow.ListHead->Next, nullptr);
}

// The list area is columns 10-70, rows 13-22; each line is a space and its 59 characters.
TEST_F(ListLinesTest, PaintPageShowsUpToTenLinesWithoutScrolling) {
  struct Case {
    int lines;
    int top;      // line that starts the page
    int current;  // highlighted line
    int shown;    // lines on the page
    int cursorRow, cursorColumn;  // in the list area, after painting
  };
  const Case cases[] = {
      {0, 0, 0, 0, 1, 1},     // empty list: the area is only cleared
      {3, 1, 2, 3, 4, 1},     // every line ended
      {10, 1, 10, 10, 10, 61},  // the 10th is not ended, so nothing scrolls
      {11, 1, 1, 10, 10, 61},
      {11, 2, 11, 10, 10, 61},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines from " << c.top);
    screen::FreeLines(list_);
    // A cell of its own each, so that every line's text is its own.
    table_.clear();
    for (int i = 1; i <= c.lines; ++i)
      table_.push_back({"BADGUY", "GUN", static_cast<std::int16_t>(i), false});
    for (int i = 1; i <= c.lines; ++i) screen::AppendEntryLine(list_, i);
    screen::DrawListFrame(testing_support::TheConsole(), ListWindow);
    // Leftovers that the page must clear.
    TheConsole().PlaceCursor(5, 1);
    TheConsole().WriteText("junk");
    TheConsole().PlaceCursor(1, 10);
    TheConsole().WriteText("junk");

    const screen::ListLine* top = ListWindow.ListHead;
    const screen::ListLine* current = nullptr;
    for (int i = 1; top != nullptr && i < c.top; ++i) top = top->Next;
    for (const screen::ListLine* l = ListWindow.ListHead; l; l = l->Next)
      if (l->Index == c.current) current = l;
    screen::PaintPage(testing_support::TheConsole(), list_, top, current);

    const auto& console = TheConsole().State();

    for (int row = 0; row < 10; ++row) {
      SCOPED_TRACE(testing::Message() << "row " << 13 + row);
      std::string room;
      const std::string want =
          row < c.shown
              ? std::string(screen::BuildLineText(list_.Names, table_[c.top + row - 1], room)) +
                    std::string(2, ' ')
              : std::string();
      std::string shown;
      for (int x = 10; x <= 70; ++x) shown += static_cast<char>(console.At(x, 13 + row).Ch);
      EXPECT_EQ(shown, " " + want + std::string(60 - want.size(), ' '));
      const int color = row < c.shown && c.top + row == c.current ? 14 : 15;
      for (int x = 10; x <= 70; ++x) {
        EXPECT_EQ(console.At(x, 13 + row).Bg, 1);
        if (row < c.shown && x <= 69) {
          EXPECT_EQ(console.At(x, 13 + row).Fg, color) << x;
        }
      }
    }
    EXPECT_EQ(TheConsole().CursorRow(), c.cursorRow);
    EXPECT_EQ(TheConsole().CursorColumn(), c.cursorColumn);
  }
}

}  // namespace
