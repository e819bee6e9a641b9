/*
 * Drives the three reading passes, ReadPlayer, ReadStructures and ReadBase, over small backup
 * files written by each test, and checks what they leave in the scenario and what they return. The
 * passes share one Scenario: the player pass sets Player, the structure pass filters by it while
 * filling Table, and the base pass sets Rebuild on the entries of that table. A test either runs
 * them in that order or puts the earlier pass's result in by hand with S().Player or SetTable. The
 * fixture holds each pass to the same terms: it does not end the run, prints nothing and leaves
 * the backup closed.
 */
#include "scenario/reading_passes.h"

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/transcript.h"
#include "platform/files/sys.h"
#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "scenario/scenario.h"
#include "scenario/structure_table.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Holds one scenario at a time together with the last result of each pass. The wrappers store
// results in members so that the pass itself can run inside Run and its checks. A result member
// keeps its old value if the pass throws, so a failed pass can bring further mismatches after the
// first failure.
class PassTest : public testing_support::ProgramStateTest {
 protected:
  void SetUp() override {
    ProgramStateTest::SetUp();
    testing_support::TheConsole().Start();
    NewScenario();
  }

  // A new run's scenario, named as the driver names it.
  void NewScenario() {
    // A fresh object drops the table, the player and the backup binding of the case before. Tests
    // that loop over cases therefore call this first, and then set the table, the player and the
    // backup on the new scenario; anything set earlier is lost.
    scenario_ = std::make_unique<scenario::Scenario>();
    scenario_->Name = dir_.File("scen.ini");
    scenario_->BackupName = dir_.File("scen.bak");
  }
  scenario::Scenario& S() { return *scenario_; }

  // The state right after the backup is made: only the backup exists and Backup is bound to it.
  void UseBackup(const std::string& bytes) {
    ::unlink(S().Name.c_str());
    // The file is written before Backup is bound to its name. The result of the unlink above is
    // not checked, because in most tests there is no scenario file to remove.
    WriteFile(S().BackupName, bytes);
    S().Backup.Bind(testing_support::TheSystem(), S().BackupName);
  }

  // Runs a pass, which must neither end the run nor print anything (saying what a pass found is
  // the driver's), and must leave the backup closed.
  template <typename Pass>
  void Run(Pass pass) {
    // The transcript is taken before the pass and compared as a whole afterwards, so text from
    // earlier steps of the test does not count against this pass.
    const std::string before = testing_support::TheConsole().TranscriptSinceClear();
    try {
      pass();
    } catch (const platform::RunEnded& end) {
      // Only RunEnded is turned into a failure here, with its exit code and report in the message.
      // The two checks after the catch still run, so a pass that ended the run is also checked for
      // an open backup and stray output.
      ADD_FAILURE() << "the pass ended the run: " << end.ExitCode << " " << end.Report();
    }
    EXPECT_FALSE(S().Backup.IsOpen());
    EXPECT_EQ(testing_support::TheConsole().TranscriptSinceClear(), before) << "a pass prints nothing";
  }
  void ReadPlayer() {
    Run([&] { player_ = scenario::ReadPlayer(S()); });
  }
  void ReadStructures() {
    Run([&] { found_ = scenario::ReadStructures(S()); });
  }
  void ReadBase() {
    // The other results are overwritten by assignment, but the callback appends, so without this
    // clear a second ReadBase in the same test would add to the counts of the first.
    shown_.clear();
    Run([&] { matches_ = scenario::ReadBase(S(), [&](std::int64_t n) { shown_.push_back(n); }); });
  }
  // The count a run would show last, or -1 for none.
  std::int64_t LastShown() const { return shown_.empty() ? -1 : shown_.back(); }

  // Owner|Code|Cell per entry, in table order.
  std::vector<std::string> TableRows() {
    std::vector<std::string> rows;
    for (const auto& e : S().Table)
      rows.push_back(e.Owner + "|" + e.Code + "|" + std::to_string(e.Cell));
    return rows;
  }

  // Builds a table without a structure pass, all marks off. The owner and code are the same for
  // every entry, since the base pass tests tell entries apart by cell alone.
  void SetTable(const std::vector<std::int16_t>& cells) {
    S().Table.clear();
    for (std::int16_t cell : cells) S().Table.push_back({"RED", "GTWR", cell, false});
  }

  std::vector<bool> Flags() {
    std::vector<bool> flags;
    for (const auto& e : S().Table) flags.push_back(e.Rebuild);
    return flags;
  }

  std::unique_ptr<scenario::Scenario> scenario_;
  std::string player_;               // as ReadPlayer gave it
  bool found_ = false;               // as ReadStructures gave it
  std::int64_t matches_ = -1;        // as ReadBase gave it
  std::vector<std::int64_t> shown_;  // the counts ReadBase had shown, in turn
};

// --- ReadPlayer ---

TEST_F(PassTest, PlayerComesFromTheLastLineContainingPlayerEquals) {
  // The search is for the exact text "Player=" anywhere in a line, which is why a comment and
  // "HumanPlayer=" count while "PLAYER=" does not. Fields split at both "=" and ",", so
  // "Player=Blue,Red=Gold" has the fields Player, Blue, Red and Gold, and the second one is the
  // side. A later line wins even when its value is empty. ReadPlayer returns the side as written,
  // while S().Player gets it in upper case.
  struct Case {
    const char* Name;
    std::string File;
    std::string Side;  // as written, for "Player is "
    std::string Player;
  } cases[] = {
      {"none", "[Basic]\r\nName=x\r\n", "", ""},
      {"plain", "[Basic]\r\nPlayer=Blue\r\n", "Blue", "BLUE"},
      {"given as written", "Player=bLuE\r\n", "bLuE", "BLUE"},
      {"later wins", "Player=Blue\r\nPlayer=Red\r\n", "Red", "RED"},
      {"comment counts", "Player=Blue\r\n;Player=Gold\r\n", "Gold", "GOLD"},
      {"longer key counts", "Player=Blue\r\nHumanPlayer=Green\r\n", "Green", "GREEN"},
      {"other case does not", "Player=Blue\r\nplayer=Red\r\nPLAYER=Gold\r\n", "Blue", "BLUE"},
      {"field 2 only", "Player=Blue,Red=Gold\r\n", "Blue", "BLUE"},
      {"blanks kept", "Player= Blue\r\n", " Blue", " BLUE"},
      {"empty value", "Player=Blue\r\nPlayer=\r\n", "", ""},
      {"last line without end", "Player=Blue\r\nPlayer=Red", "Red", "RED"},
      {"empty file", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    NewScenario();
    UseBackup(c.File);
    ReadPlayer();
    EXPECT_EQ(player_, c.Side);
    EXPECT_EQ(S().Player, c.Player);
  }
}

TEST_F(PassTest, PlayerLineLongerThan255CharactersIsReadWhole) {
  // The side is 300 characters long and follows a comment line of 401, so both a skipped line and
  // the line that counts exceed 255. The name is not shortened in S().Player either, unlike the
  // owner in a table entry.
  std::string side(300, 'x');
  UseBackup(";" + std::string(400, '-') + "\r\nPlayer=" + side + "\r\n");
  ReadPlayer();
  EXPECT_EQ(player_, side);
  EXPECT_EQ(S().Player, std::string(300, 'X'));
}

// --- ReadStructures ---

TEST_F(PassTest, CollectsEveryStructureNotOwnedByThePlayerInSectionOrder) {
  UseBackup(
      "Player=Blue\r\n"
      "[Structures]\r\n"
      "\r\n"                              // does not end the section
      ";0=Red,GTWR,256,1\r\n"             // comment
      "1=Red,GTWR,256,1234\r\n"
      "2=blue,WALL,256,2\r\n"             // owner compared without case
      "3=BLUE,WALL,256,3\r\n"
      "4=Blue,WALL,256,4\r\n"
      "5=Blue ,WALL,256,5\r\n"            // a blank makes it another side
      "6=Harkonnen,ConYard,256,70000\r\n"  // owner cut to 7, code to 4, cell to 16 bits
      "7=ordos,wall,256,12 \r\n"          // code kept in lower case; bad cell gives 0
      "8=Red\r\n"                         // missing fields are empty
      "9=,GTWR,256,9\r\n"                 // empty owner is not the player
      "Junk\r\n"
      "[Base]\r\n"
      "10=Red,GTWR,256,10\r\n"
      "[Structures]\r\n"
      "11=Red,GTWR,256,11\r\n");
  // Set by hand in upper case, as ReadPlayer would leave it, because this test does not run the
  // player pass.
  S().Player = "BLUE";
  ReadStructures();
  EXPECT_TRUE(found_);
  // Seven rows remain. Entries 2 to 4 belong to the player, and 10 and 11 stand outside the first
  // section. The cell 70000 wraps to 70000 - 65536 = 4464. "Junk" is kept as a row with nothing in
  // it: it has no owner field, and an empty owner differs from BLUE.
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"RED|GTWR|1234", "BLUE |WALL|5",
                                                    "HARKONN|ConY|4464", "ORDOS|wall|0", "RED||0",
                                                    "|GTWR|9", "||0"}));
  EXPECT_EQ(Flags(), std::vector<bool>(7, false));
}

TEST_F(PassTest, WithoutPlayerOnlyEmptyOwnersAreSkipped) {
  UseBackup("[Structures]\r\n1=Red,A,256,1\r\n2=,B,256,2\r\n3\r\n");
  // With an empty player the usual comparison still applies: "2=,B" and the bare "3" both have an
  // empty owner, which equals the player, so only Red's entry is collected.
  S().Player = "";
  ReadStructures();
  EXPECT_TRUE(found_);
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"RED|A|1"}));
}

TEST_F(PassTest, OwnerIsComparedWholeBeforeItIsCut) {
  UseBackup("[Structures]\r\n1=Harkonnen,A,256,1\r\n2=HarkonnenX,B,256,2\r\n3=Harkonn,C,256,3\r\n");
  // Cut to 7 characters, all three owners would read HARKONN. Only the first equals the player
  // when compared whole, so the other two must stay although their stored owners look the same.
  S().Player = "HARKONNEN";
  ReadStructures();
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"HARKONN|B|2", "HARKONN|C|3"}));
}

TEST_F(PassTest, SectionEndsAtBracketOrAtTheEndOfTheFile) {
  // The pass reports found once the header is met, even with no entries behind it. In the last
  // case " [x]=Red" has its bracket in the second column, so it is an ordinary line with owner Red
  // and no code or cell; the lone "[" in the first column ends the section.
  struct Case {
    const char* Name;
    std::string File;
    std::vector<std::string> Rows;
  } cases[] = {
      {"next header at once", "[Structures]\r\n[Base]\r\n1=Red,A,256,1\r\n", {}},
      {"header is the last line", "x=1\r\n[Structures]\r\n", {}},
      {"header without line end", "[Structures]", {}},
      {"last line with end", "[Structures]\r\n1=Red,A,256,1\r\n", {"RED|A|1"}},
      {"last line without end", "[Structures]\r\n1=Red,A,256,1", {"RED|A|1"}},
      {"bracket not first", "[Structures]\r\n [x]=Red\r\n1=Red,A,256,1\r\n[",
       {"RED||0", "RED|A|1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    NewScenario();
    UseBackup(c.File);
    S().Player = "BLUE";
    ReadStructures();
    EXPECT_TRUE(found_);
    EXPECT_EQ(TableRows(), c.Rows);
  }
}

TEST_F(PassTest, StructuresHeaderBeginsItsLineInAnyCase) {
  // The header has to start in the first column and match up to its closing bracket, in any case;
  // what follows the bracket is ignored. If no line qualifies, the table stays empty and the pass
  // returns false.
  struct Case {
    const char* Header;
    bool Found;
  } cases[] = {
      {"[Structures]", true},      {"[STRUCTURES]", true},     {"[structures]", true},
      {"[Structures] ", true},     {"[Structures] ;all", true}, {" [Structures]", false},
      {"xx[Structures]", false},   {"[Structure]", false},      {"; the [Structures]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Header);
    NewScenario();
    std::string file = std::string("Player=Blue\r\n") + c.Header + "\r\n1=Red,A,256,1\r\n";
    UseBackup(file);
    S().Player = "BLUE";
    ReadStructures();
    EXPECT_EQ(found_, c.Found);
    EXPECT_EQ(TableRows(),
              c.Found ? std::vector<std::string>{"RED|A|1"} : std::vector<std::string>{});
    // Putting the scenario back is the driver's: the pass leaves the backup as it is.
    EXPECT_EQ(ReadFile(S().BackupName), file);
    EXPECT_FALSE(Exists(S().Name));
  }
}

TEST_F(PassTest, TableGrowsPastAnyFixedSizeAndCountsWithoutWrap) {
  std::string file = "[Structures]\r\n";
  const int count = 40000;  // beyond both 256 and the 16-bit range
  for (int i = 0; i < count; ++i)
    file += std::to_string(i) + "=Red,GTWR,256," + std::to_string(i) + "\r\n";
  UseBackup(file);
  S().Player = "BLUE";
  ReadStructures();
  ASSERT_EQ(scenario::StructureCount(S().Table), count);
  // Entry counts from 1, so the entry numbered 1 is the first line and the one numbered count is
  // the last. The last cell, 39999, does not fit 16 bits and is kept as 39999 - 65536 = -25537.
  EXPECT_EQ(scenario::Entry(S().Table, 1).Cell, 0);
  EXPECT_EQ(scenario::Entry(S().Table, count).Cell,
            static_cast<std::int16_t>(count - 1));  // 16-bit cell
}

TEST_F(PassTest, StructureLineLongerThan255CharactersIsReadWhole) {
  UseBackup("[Structures]\r\n1=Red,GTWR," + std::string(300, 'x') + ",1234\r\n2=Red,A,0,7\r\n");
  S().Player = "BLUE";
  ReadStructures();
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"RED|GTWR|1234", "RED|A|7"}));
}

// --- ReadBase ---

TEST_F(PassTest, BaseLinesMarkEveryEntryOnTheirCell) {
  // The expected cells fit this sum on the number as a signed 32-bit value: the top byte times 64,
  // plus the two middle bytes, kept to 16 bits. 318771712 is 0x13001200, so 19 * 64 + 18 = 1234.
  // 4294967040 wraps to -256, which divided by 256 is -1. A blank counted as the digit 32 - 48 =
  // -16 in front of 318771712 gives 0x59537200, so 89 * 64 + 0x5372 = 27058.
  struct Case {
    const char* Name;
    std::string Line;
    std::vector<bool> Marked;  // entries on cells 1234, 27058, 1, 0, -1, 1234
    std::int64_t Matches;
  } cases[] = {
      {"coordinate of cell 1234", "000=GTWR,318771712", {1, 0, 0, 0, 0, 1}, 2},
      {"low byte ignored", "000=GTWR,318771840", {1, 0, 0, 0, 0, 1}, 2},
      {"code plays no part", "000=XXXX,318771712", {1, 0, 0, 0, 0, 1}, 2},
      {"blank before the digits", "000=GTWR, 318771712", {0, 1, 0, 0, 0, 0}, 1},
      {"10 characters", "000=WL,256", {0, 0, 0, 0, 0, 0}, 0},
      {"11 characters", "000=WAL,256", {0, 0, 1, 0, 0, 0}, 1},
      {"no third field", "SomeLongName=x", {0, 0, 0, 1, 0, 0}, 1},
      {"wrapped digits", "000=GTWR,4294967040", {0, 0, 0, 0, 1, 0}, 1},
      {"comment", ";00=GTWR,318771712", {0, 0, 0, 0, 0, 0}, 0},
      {"short count line", "Count=1234", {0, 0, 0, 0, 0, 0}, 0},
      {"no entry on the cell", "000=GTWR,318771968", {0, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    NewScenario();
    // Cell 1234 stands first and last, so one line marks two entries and gives two matches. Cell 0
    // is there for the line without a third field, whose coordinate counts as 0. Lines shorter
    // than 11 characters are passed over: "000=WL,256" has 10 and "000=WAL,256" has 11.
    SetTable({1234, 27058, 1, 0, -1, 1234});
    UseBackup("[Base]\r\n" + c.Line + "\r\n");
    ReadBase();
    EXPECT_EQ(Flags(), c.Marked);
    EXPECT_EQ(matches_, c.Matches);
    EXPECT_EQ(LastShown(), c.Matches == 0 ? -1 : c.Matches) << "nothing shown without a match";
  }
}

TEST_F(PassTest, TheCountIsShownAtEveryMatchWhileTheFileIsRead) {
  SetTable({1234, 5});
  // Two lines for the same cell: the entry is counted again.
  UseBackup("[Base]\r\n000=GTWR,318771712\r\n001=GTWR,318771712\r\n");
  ReadBase();
  EXPECT_EQ(Flags(), (std::vector<bool>{true, false}));
  EXPECT_EQ(matches_, 2);
  // The player pass has not run here, so the count is shown as each match is met. After a player
  // pass the same count is shown once, at the end, as OnlyThePlayerPassReadsTheFile expects.
  EXPECT_EQ(shown_, (std::vector<std::int64_t>{1, 2}));
}

TEST_F(PassTest, BaseSectionIsTheFirstHeaderLineUpToTheNextBracket) {
  // Coordinates 256, 512 and 768 stand for cells 1, 2 and 3, so the flags show which lines were
  // taken as part of the section. The codes have three letters to bring each line to the 11
  // characters a base line needs. A bracket ends the section only in the first column:
  // "000=[AL,256" still marks cell 1.
  struct Case {
    const char* Name;
    std::string File;
    std::vector<bool> Marked;  // entries on cells 1, 2, 3
  } cases[] = {
      {"mixed case", "[Base]\r\n000=WAL,256\r\n", {1, 0, 0}},
      {"upper case", "[BASE]\r\n000=WAL,256\r\n", {1, 0, 0}},
      {"lower case", "[base]\r\n000=WAL,256\r\n", {1, 0, 0}},
      {"blank behind", "[Base] \r\n000=WAL,256\r\n", {1, 0, 0}},
      {"comment behind", "[Base] ; rebuilt\r\n000=WAL,256\r\n", {1, 0, 0}},
      {"blank before", " [Base]\r\n000=WAL,256\r\n", {0, 0, 0}},
      {"a note that mentions it", "Note: see [Base]\r\n000=WAL,256\r\n", {0, 0, 0}},
      {"another section that mentions it", "[Basic] ; see [Base]\r\n000=WAL,256\r\n",
       {0, 0, 0}},
      {"no header", "[Structures]\r\n000=WAL,256\r\n", {0, 0, 0}},
      {"header is the last line", "000=WAL,256\r\n[Base]", {0, 0, 0}},
      {"empty line after header", "[Base]\r\n\r\n000=WAL,256\r\n", {1, 0, 0}},
      {"last line without end", "[Base]\r\n000=WAL,512\r\n000=WAL,256", {1, 1, 0}},
      {"only the first section",
       "[Base]\r\n000=WAL,256\r\n[Other]\r\n000=WAL,512\r\n[Base]\r\n000=WAL,768\r\n",
       {1, 0, 0}},
      {"bracket later in a line", "[Base]\r\n000=[AL,256\r\n000=WAL,512\r\n", {1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    NewScenario();
    SetTable({1, 2, 3});
    UseBackup(c.File);
    ReadBase();
    EXPECT_EQ(Flags(), c.Marked);
  }
}

TEST_F(PassTest, BasePassNeverClearsAMarkAndPrintsNothingWithoutMatch) {
  SetTable({1, 2});
  // The second entry, cell 2, is marked before the pass. The only base line is for cell 1234,
  // which the table does not have, so the old mark has to survive without being counted as a
  // match.
  scenario::Entry(S().Table, 2).Rebuild = true;
  UseBackup("[Base]\r\n000=GTWR,318771712\r\n");
  ReadBase();
  EXPECT_EQ(Flags(), (std::vector<bool>{false, true}));
  EXPECT_EQ(matches_, 0);
  EXPECT_EQ(shown_, std::vector<std::int64_t>{});
}

TEST_F(PassTest, BaseLineLongerThan255CharactersIsReadWhole) {
  SetTable({1234});
  UseBackup("[Base]\r\n000=" + std::string(300, 'W') + ",318771712\r\n");
  ReadBase();
  EXPECT_EQ(Flags(), (std::vector<bool>{true}));
}

TEST_F(PassTest, ManyEntriesOnOneCellAreAllMarkedAndCounted) {
  std::vector<std::int16_t> cells;
  // Even positions get cell 1234 and odd ones their own index. An odd index can never be 1234, so
  // exactly 500 of the 1000 entries lie on the cell.
  for (int i = 0; i < 1000; ++i) cells.push_back(static_cast<std::int16_t>(i % 2 == 0 ? 1234 : i));
  SetTable(cells);
  std::string file = "[Base]\r\n";
  for (int i = 0; i < 40; ++i) file += "000=GTWR,318771712\r\n";
  UseBackup(file);
  ReadBase();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(S().Table[i].Rebuild, i % 2 == 0) << i;
  // 500 entries times 40 lines: past the 16-bit range.
  EXPECT_EQ(matches_, 20000);
  EXPECT_EQ(LastShown(), 20000);
}

TEST_F(PassTest, LargeTablesMarkTheSameWay) {
  // Past 65,535 entries the index needs wider offsets.
  for (int size : {1000, 70000}) {
    SCOPED_TRACE(size);
    NewScenario();
    std::vector<std::int16_t> cells;
    // The cells run from -1 to 4998 and then repeat. With 1000 entries only the first, on cell -1,
    // is hit; with 70000 there are 14 rounds of three hits, 42 in all. Each entry is hit by at
    // most one line, so the number of matches equals the number of marked entries.
    for (int i = 0; i < size; ++i) cells.push_back(static_cast<std::int16_t>(i % 5000 - 1));
    SetTable(cells);
    // Cells 1234, -1 and 4998: the coordinates 318771712, 4294967040 and 1308624384.
    UseBackup("[Base]\r\n000=GTWR,318771712\r\n001=GTWR,4294967040\r\n002=GTWR,1308624384\r\n");
    ReadBase();
    int marked = 0;
    for (int i = 0; i < size; ++i) {
      const int cell = cells[static_cast<std::size_t>(i)];
      const bool want = cell == 1234 || cell == -1 || cell == 4998;
      ASSERT_EQ(S().Table[static_cast<std::size_t>(i)].Rebuild, want) << i;
      marked += want;
    }
    EXPECT_EQ(matches_, marked);
    EXPECT_EQ(LastShown(), marked);
  }
}

// --- All three in turn ---

TEST_F(PassTest, EachPassReadsTheBackupFromItsFirstLine) {
  // Base comes before Structures, and Player stands in the last line, the reverse of the order in
  // which the passes need them. Each pass has to find its own part wherever it stands. Blue's
  // structure on cell 1234 is filtered out, so the base line matches only Red's.
  UseBackup(
      "[Base]\r\n"
      "000=GTWR,318771712\r\n"
      "[Structures]\r\n"
      "1=Blue,GTWR,256,1234\r\n"
      "2=Red,GTWR,256,1234\r\n"
      "3=Red,WALL,256,7\r\n"
      "[Basic]\r\n"
      "Player=Blue");
  ReadPlayer();
  ReadStructures();
  ReadBase();
  EXPECT_EQ(player_, "Blue");
  EXPECT_TRUE(found_);
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"RED|GTWR|1234", "RED|WALL|7"}));
  EXPECT_EQ(Flags(), (std::vector<bool>{true, false}));
  EXPECT_EQ(matches_, 1);
  EXPECT_EQ(shown_, std::vector<std::int64_t>{1});
}

TEST_F(PassTest, LaterPassesFindTheSectionsThePlayerPassSaw) {
  // Each file read by the three passes in turn, against the structure and base passes on their
  // own, which look for their headers from the first line.
  const std::string structures = "1=Red,GTWR,256,1234\r\n2=Blue,GTWR,256,7\r\n3=Red,WALL,256,7\r\n";
  const std::string base = "000=GTWR,318771712\r\n";
  // The files vary what a remembered section could get wrong: order, repeated headers, a missing
  // section, a very long first line, a Ctrl-Z before a header, and lone CR or LF line ends. The
  // substr lengths 19 and 18 cut off the CR LF of the first structure line and of the base line.
  const std::string files[] = {
      "Player=Blue\r\n[Structures]\r\n" + structures + "[Base]\r\n" + base,
      "[BASE]\r\n" + base + "[structures]\r\n" + structures + "Player=Blue",
      "[Structures] \r\n[Base] \r\n[Structures]\r\n" + structures + "[base]\r\n" + base,
      "[Structures]\r\n" + structures + "[Other]\r\n[Structures]\r\n9=Red,X,256,1\r\n[Base]",
      "[Structures]\r" + structures.substr(0, 19) + "\n[Base]\n" + base.substr(0, 18) + "\r",
      "Player=Blue\r\n[Structures]\r\n" + structures,
      std::string(300000, 'x') + "\r\n[Structures]\r\n" + structures + "\x1a[Base]\r\n" + base,
      // The side changes after the structures were met: they are filtered with the last one.
      "Player=Red\r\n[Structures]\r\n" + structures + "[Basic]\r\nPlayer=Blue\r\n[Base]\r\n" +
          base,
      "Player=Red\r\n[Structures]\r\n1=Red,A,1,1\r\nPlayer=Blue\r\n" + structures + "[Base]",
      "Player=Blue\r\n[Structures]\r\n" + structures + "[Basic]\r\nPlayer=bLUE\r\n[Base]\r\n" +
          base,
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file.substr(0, 60));
    NewScenario();
    UseBackup(file);
    ReadPlayer();
    ReadStructures();
    ReadBase();
    const auto rows = TableRows();
    const auto flags = Flags();
    const std::int64_t matches = matches_;
    const std::int64_t shown = LastShown();

    // The second round skips ReadPlayer, so the player found in the first one is carried over by
    // hand; with an empty player the structures would be filtered differently. The results of the
    // first round were copied above because the members are about to be overwritten.
    const std::string player = S().Player;
    NewScenario();
    UseBackup(file);
    S().Player = player;
    ReadStructures();
    ReadBase();
    EXPECT_EQ(rows, TableRows());
    EXPECT_EQ(flags, Flags());
    EXPECT_EQ(matches, matches_);
    // Only the last count is compared, since the number of times it is shown depends on whether
    // the player pass ran before.
    EXPECT_EQ(shown, LastShown());
  }
}

TEST_F(PassTest, OnlyThePlayerPassReadsTheFile) {
  std::string structures;
  for (int i = 0; i < 30000; ++i)
    structures += std::to_string(i) + "=Red,GTWR,256," + std::to_string(i % 4096) + "\r\n";
  UseBackup("[Basic]\r\nPlayer=Blue\r\n[Base]\r\n000=GTWR,318771712\r\n[Structures]\r\n" +
            structures + "[Waypoints]\r\n0=1\r\n");
  ReadPlayer();
  std::vector<testing_support::LoggedCall> calls;
  // Logging starts after the player pass, so its own reads are not in the list. The log points to
  // a local vector and is switched off again as soon as the two passes are done.
  testing_support::TheSystem().SetCallLog(&calls);
  ReadStructures();
  ReadBase();
  testing_support::TheSystem().SetCallLog(nullptr);
  EXPECT_EQ(scenario::StructureCount(S().Table), 30000);
  // The cells repeat every 4096 entries, and 1234 + 4096 * k stays below 30000 for k from 0 to 7,
  // which makes 8 entries.
  EXPECT_EQ(matches_, 8);
  EXPECT_EQ(shown_, std::vector<std::int64_t>{8}) << "shown once, with the last count";
  // Only calls of kind Read are ruled out; the passes may make other calls.
  for (const auto& call : calls) EXPECT_NE(call.Kind, testing_support::Call::Read) << call.Target;
}

TEST_F(PassTest, ABackupChangedAfterThePlayerPassIsReadAsItIsNow) {
  UseBackup("Player=Blue\r\n[Structures]\r\n1=Red,GTWR,256,1\r\n[Base]\r\n000=GTWR,256\r\n");
  ReadPlayer();
  // Edited meanwhile: other lines before both sections, which now stand elsewhere.
  WriteFile(S().BackupName,
            "[Base]\r\n000=GTWR,512\r\n[Structures]\r\n1=Red,GTWR,256,2\r\n2=Red,PROC,256,3\r\n");
  // The new file has no Player line, so the structures are still filtered by the BLUE found before
  // the edit. Its cells and coordinates differ from the old ones: results from the old text would
  // give a single entry on cell 1 instead of entries on 2 and 3.
  ReadStructures();
  ReadBase();
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"RED|GTWR|2", "RED|PROC|3"}));
  EXPECT_EQ(Flags(), (std::vector<bool>{true, false}));
}

}  // namespace
