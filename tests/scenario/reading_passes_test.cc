#include "scenario/reading_passes.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/files/sys.h"
#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "scenario/file_roles.h"
#include "scenario/structure_table.h"
#include "test_support.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RowText;
using testing_support::WriteFile;

constexpr int NoExit = -1;

class PassTest : public testing_support::ProgramStateTest {
 protected:
  void SetUp() override {
    ProgramStateTest::SetUp();
    platform::StartConsole();
    scenario::ScenarioName = dir_.File("scen.ini");
    scenario::BackupName = dir_.File("scen.bak");
  }

  // The state right after the backup is made: only the backup exists and InFile is bound to it.
  void UseBackup(const std::string& bytes) {
    ::unlink(scenario::ScenarioName.c_str());
    WriteFile(scenario::BackupName, bytes);
    scenario::InFile.Bind(testing_support::TheSystem(), scenario::BackupName);
  }

  // The exit code when the pass ends the run, else NoExit. The pass must leave InFile closed.
  template <typename Pass>
  int Run(Pass pass) {
    int exitCode = NoExit;
    try {
      pass();
    } catch (const platform::RunEnded& end) {
      exitCode = end.ExitCode;
    }
    EXPECT_FALSE(scenario::InFile.IsOpen());
    return exitCode;
  }

  // Owner|Code|Cell per entry, in table order.
  static std::vector<std::string> TableRows() {
    std::vector<std::string> rows;
    for (const auto& e : scenario::StructureTable)
      rows.push_back(e.Owner + "|" + e.Code + "|" + std::to_string(e.Cell));
    return rows;
  }

  static void SetTable(const std::vector<std::int16_t>& cells) {
    scenario::StructureTable.clear();
    for (std::int16_t cell : cells) scenario::StructureTable.push_back({"RED", "GTWR", cell, false});
  }

  static std::vector<bool> Flags() {
    std::vector<bool> flags;
    for (const auto& e : scenario::StructureTable) flags.push_back(e.Rebuild);
    return flags;
  }
};

// --- ReadPlayer ---

TEST_F(PassTest, PlayerComesFromTheLastLineContainingPlayerEquals) {
  struct Case {
    const char* Name;
    std::string File;
    std::string Shown;  // row 1, trailing blanks dropped
    std::string Player;
  } cases[] = {
      {"none", "[Basic]\r\nName=x\r\n", "Player is", ""},
      {"plain", "[Basic]\r\nPlayer=Blue\r\n", "Player is Blue", "BLUE"},
      {"printed as written", "Player=bLuE\r\n", "Player is bLuE", "BLUE"},
      {"later wins", "Player=Blue\r\nPlayer=Red\r\n", "Player is Red", "RED"},
      {"comment counts", "Player=Blue\r\n;Player=Gold\r\n", "Player is Gold", "GOLD"},
      {"longer key counts", "Player=Blue\r\nHumanPlayer=Green\r\n", "Player is Green", "GREEN"},
      {"other case does not", "Player=Blue\r\nplayer=Red\r\nPLAYER=Gold\r\n", "Player is Blue",
       "BLUE"},
      {"field 2 only", "Player=Blue,Red=Gold\r\n", "Player is Blue", "BLUE"},
      {"blanks kept", "Player= Blue\r\n", "Player is  Blue", " BLUE"},
      {"empty value", "Player=Blue\r\nPlayer=\r\n", "Player is", ""},
      {"last line without end", "Player=Blue\r\nPlayer=Red", "Player is Red", "RED"},
      {"empty file", "", "Player is", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    platform::StartConsole();
    scenario::ResetScenarioState();
    UseBackup(c.File);
    EXPECT_EQ(Run(scenario::ReadPlayer), NoExit);
    EXPECT_EQ(RowText(1), c.Shown);
    EXPECT_EQ(platform::CursorRow(), 2) << "the line is ended";
    EXPECT_EQ(scenario::PlayerName, c.Player);
  }
}

TEST_F(PassTest, PlayerLineLongerThan255CharactersIsReadWhole) {
  std::string side(300, 'x');
  UseBackup(";" + std::string(400, '-') + "\r\nPlayer=" + side + "\r\n");
  Run(scenario::ReadPlayer);
  EXPECT_EQ(scenario::PlayerName, std::string(300, 'X'));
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
  scenario::PlayerName = "BLUE";
  EXPECT_EQ(Run(scenario::ReadStructures), NoExit);
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"RED|GTWR|1234", "BLUE |WALL|5",
                                                    "HARKONN|ConY|4464", "ORDOS|wall|0", "RED||0",
                                                    "|GTWR|9", "||0"}));
  EXPECT_EQ(Flags(), std::vector<bool>(7, false));
  EXPECT_EQ(RowText(1), "Found 7 structure(s) not owned by BLUE");
  EXPECT_EQ(platform::CursorRow(), 2);
}

TEST_F(PassTest, WithoutPlayerOnlyEmptyOwnersAreSkipped) {
  UseBackup("[Structures]\r\n1=Red,A,256,1\r\n2=,B,256,2\r\n3\r\n");
  scenario::PlayerName = "";
  Run(scenario::ReadStructures);
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"RED|A|1"}));
  EXPECT_EQ(RowText(1), "Found 1 structure(s) not owned by");
}

TEST_F(PassTest, OwnerIsComparedWholeBeforeItIsCut) {
  UseBackup("[Structures]\r\n1=Harkonnen,A,256,1\r\n2=HarkonnenX,B,256,2\r\n3=Harkonn,C,256,3\r\n");
  scenario::PlayerName = "HARKONNEN";
  Run(scenario::ReadStructures);
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"HARKONN|B|2", "HARKONN|C|3"}));
}

TEST_F(PassTest, SectionEndsAtBracketOrAtTheEndOfTheFile) {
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
    platform::StartConsole();
    UseBackup(c.File);
    scenario::PlayerName = "BLUE";
    EXPECT_EQ(Run(scenario::ReadStructures), NoExit);
    EXPECT_EQ(TableRows(), c.Rows);
    EXPECT_EQ(RowText(1), "Found " + std::to_string(c.Rows.size()) +
                              " structure(s) not owned by BLUE");
  }
}

TEST_F(PassTest, StructuresHeaderBeginsItsLineInAnyCase) {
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
    platform::StartConsole();
    std::string file = std::string("Player=Blue\r\n") + c.Header + "\r\n1=Red,A,256,1\r\n";
    UseBackup(file);
    scenario::PlayerName = "BLUE";
    int exitCode = Run(scenario::ReadStructures);
    if (c.Found) {
      EXPECT_EQ(exitCode, NoExit);
      EXPECT_EQ(TableRows(), (std::vector<std::string>{"RED|A|1"}));
      EXPECT_EQ(ReadFile(scenario::BackupName), file);
    } else {
      EXPECT_EQ(exitCode, 1);
      EXPECT_EQ(RowText(1), "[Structures] section not found in ini-file");
      EXPECT_EQ(platform::CursorRow(), 2);
      // The scenario is back under its own name, unchanged, and no backup is left.
      EXPECT_EQ(ReadFile(scenario::ScenarioName), file);
      EXPECT_FALSE(Exists(scenario::BackupName));
      EXPECT_EQ(scenario::InFile.Name(), scenario::ScenarioName);
    }
  }
}

TEST_F(PassTest, TableGrowsPastAnyFixedSizeAndCountsWithoutWrap) {
  std::string file = "[Structures]\r\n";
  const int count = 40000;  // beyond both 256 and the 16-bit range
  for (int i = 0; i < count; ++i)
    file += std::to_string(i) + "=Red,GTWR,256," + std::to_string(i) + "\r\n";
  UseBackup(file);
  scenario::PlayerName = "BLUE";
  Run(scenario::ReadStructures);
  ASSERT_EQ(scenario::StructureCount(), count);
  EXPECT_EQ(scenario::Entry(1).Cell, 0);
  EXPECT_EQ(scenario::Entry(count).Cell, static_cast<std::int16_t>(count - 1));  // 16-bit cell
  EXPECT_EQ(RowText(1), "Found 40000 structure(s) not owned by BLUE");
}

TEST_F(PassTest, StructureLineLongerThan255CharactersIsReadWhole) {
  UseBackup("[Structures]\r\n1=Red,GTWR," + std::string(300, 'x') + ",1234\r\n2=Red,A,0,7\r\n");
  scenario::PlayerName = "BLUE";
  Run(scenario::ReadStructures);
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"RED|GTWR|1234", "RED|A|7"}));
}

// --- ReadBase ---

TEST_F(PassTest, BaseLinesMarkEveryEntryOnTheirCell) {
  struct Case {
    const char* Name;
    std::string Line;
    std::vector<bool> Marked;  // entries on cells 1234, 27058, 1, 0, -1, 1234
    std::string Shown;
  } cases[] = {
      {"coordinate of cell 1234", "000=GTWR,318771712", {1, 0, 0, 0, 0, 1}, "Found 2"},
      {"low byte ignored", "000=GTWR,318771840", {1, 0, 0, 0, 0, 1}, "Found 2"},
      {"code plays no part", "000=XXXX,318771712", {1, 0, 0, 0, 0, 1}, "Found 2"},
      {"blank before the digits", "000=GTWR, 318771712", {0, 1, 0, 0, 0, 0}, "Found 1"},
      {"10 characters", "000=WL,256", {0, 0, 0, 0, 0, 0}, ""},
      {"11 characters", "000=WAL,256", {0, 0, 1, 0, 0, 0}, "Found 1"},
      {"no third field", "SomeLongName=x", {0, 0, 0, 1, 0, 0}, "Found 1"},
      {"wrapped digits", "000=GTWR,4294967040", {0, 0, 0, 0, 1, 0}, "Found 1"},
      {"comment", ";00=GTWR,318771712", {0, 0, 0, 0, 0, 0}, ""},
      {"short count line", "Count=1234", {0, 0, 0, 0, 0, 0}, ""},
      {"no entry on the cell", "000=GTWR,318771968", {0, 0, 0, 0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    platform::StartConsole();
    SetTable({1234, 27058, 1, 0, -1, 1234});
    UseBackup("[Base]\r\n" + c.Line + "\r\n");
    EXPECT_EQ(Run(scenario::ReadBase), NoExit);
    EXPECT_EQ(Flags(), c.Marked);
    EXPECT_EQ(RowText(1),
              c.Shown.empty() ? "" : c.Shown + " structure(s) already in the base section");
  }
}

TEST_F(PassTest, ProgressRowIsRewrittenInPlaceAtEveryMatch) {
  platform::WriteLine("Player is Blue");
  platform::WriteText("Progress: ");
  SetTable({1234, 5});
  // Two lines for the same cell: the entry is counted again.
  UseBackup("[Base]\r\n000=GTWR,318771712\r\n001=GTWR,318771712\r\n");
  Run(scenario::ReadBase);
  EXPECT_EQ(Flags(), (std::vector<bool>{true, false}));
  EXPECT_EQ(RowText(1), "Player is Blue");
  EXPECT_EQ(RowText(2), "Found 2 structure(s) already in the base section");
  EXPECT_EQ(platform::CursorRow(), 2);
  EXPECT_EQ(platform::CursorColumn(), 49) << "no line end after the text";
}

TEST_F(PassTest, BaseSectionIsTheFirstHeaderLineUpToTheNextBracket) {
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
    platform::StartConsole();
    SetTable({1, 2, 3});
    UseBackup(c.File);
    EXPECT_EQ(Run(scenario::ReadBase), NoExit);
    EXPECT_EQ(Flags(), c.Marked);
  }
}

TEST_F(PassTest, BasePassNeverClearsAMarkAndPrintsNothingWithoutMatch) {
  SetTable({1, 2});
  scenario::Entry(2).Rebuild = true;
  UseBackup("[Base]\r\n000=GTWR,318771712\r\n");
  Run(scenario::ReadBase);
  EXPECT_EQ(Flags(), (std::vector<bool>{false, true}));
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(platform::CursorColumn(), 1);
}

TEST_F(PassTest, BaseLineLongerThan255CharactersIsReadWhole) {
  SetTable({1234});
  UseBackup("[Base]\r\n000=" + std::string(300, 'W') + ",318771712\r\n");
  Run(scenario::ReadBase);
  EXPECT_EQ(Flags(), (std::vector<bool>{true}));
}

TEST_F(PassTest, ManyEntriesOnOneCellAreAllMarkedAndCounted) {
  std::vector<std::int16_t> cells;
  for (int i = 0; i < 1000; ++i) cells.push_back(static_cast<std::int16_t>(i % 2 == 0 ? 1234 : i));
  SetTable(cells);
  std::string file = "[Base]\r\n";
  for (int i = 0; i < 40; ++i) file += "000=GTWR,318771712\r\n";
  UseBackup(file);
  Run(scenario::ReadBase);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(scenario::StructureTable[i].Rebuild, i % 2 == 0) << i;
  // 500 entries times 40 lines: past the 16-bit range.
  EXPECT_EQ(RowText(1), "Found 20000 structure(s) already in the base section");
}

TEST_F(PassTest, LargeTablesMarkTheSameWay) {
  // Past 65,535 entries the index needs wider offsets.
  for (int size : {1000, 70000}) {
    SCOPED_TRACE(size);
    platform::StartConsole();
    std::vector<std::int16_t> cells;
    for (int i = 0; i < size; ++i) cells.push_back(static_cast<std::int16_t>(i % 5000 - 1));
    SetTable(cells);
    // Cells 1234, -1 and 4998: the coordinates 318771712, 4294967040 and 1308624384.
    UseBackup("[Base]\r\n000=GTWR,318771712\r\n001=GTWR,4294967040\r\n002=GTWR,1308624384\r\n");
    Run(scenario::ReadBase);
    int marked = 0;
    for (int i = 0; i < size; ++i) {
      const int cell = cells[static_cast<std::size_t>(i)];
      const bool want = cell == 1234 || cell == -1 || cell == 4998;
      ASSERT_EQ(scenario::StructureTable[static_cast<std::size_t>(i)].Rebuild, want) << i;
      marked += want;
    }
    EXPECT_EQ(RowText(1), "Found " + std::to_string(marked) +
                              " structure(s) already in the base section");
  }
}

// --- All three in turn ---

TEST_F(PassTest, EachPassReadsTheBackupFromItsFirstLine) {
  UseBackup(
      "[Base]\r\n"
      "000=GTWR,318771712\r\n"
      "[Structures]\r\n"
      "1=Blue,GTWR,256,1234\r\n"
      "2=Red,GTWR,256,1234\r\n"
      "3=Red,WALL,256,7\r\n"
      "[Basic]\r\n"
      "Player=Blue");
  Run(scenario::ReadPlayer);
  Run(scenario::ReadStructures);
  Run(scenario::ReadBase);
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"RED|GTWR|1234", "RED|WALL|7"}));
  EXPECT_EQ(Flags(), (std::vector<bool>{true, false}));
  EXPECT_EQ(RowText(1), "Player is Blue");
  EXPECT_EQ(RowText(2), "Found 2 structure(s) not owned by BLUE");
  EXPECT_EQ(RowText(3), "Found 1 structure(s) already in the base section");
}

TEST_F(PassTest, LaterPassesFindTheSectionsThePlayerPassSaw) {
  // Each file read by the three passes in turn, against the structure and base passes on their
  // own, which look for their headers from the first line.
  const std::string structures = "1=Red,GTWR,256,1234\r\n2=Blue,GTWR,256,7\r\n3=Red,WALL,256,7\r\n";
  const std::string base = "000=GTWR,318771712\r\n";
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
    scenario::ResetScenarioState();
    platform::StartConsole();
    UseBackup(file);
    Run(scenario::ReadPlayer);
    Run(scenario::ReadStructures);
    Run(scenario::ReadBase);
    const auto rows = TableRows();
    const auto flags = Flags();
    const std::string progress = RowText(3);

    const std::string player = scenario::PlayerName;
    scenario::ResetScenarioState();
    platform::StartConsole();
    UseBackup(file);
    scenario::PlayerName = player;
    Run(scenario::ReadStructures);
    Run(scenario::ReadBase);
    EXPECT_EQ(rows, TableRows());
    EXPECT_EQ(flags, Flags());
    EXPECT_EQ(progress, RowText(2));
  }
}

TEST_F(PassTest, OnlyThePlayerPassReadsTheFile) {
  std::string structures;
  for (int i = 0; i < 30000; ++i)
    structures += std::to_string(i) + "=Red,GTWR,256," + std::to_string(i % 4096) + "\r\n";
  UseBackup("[Basic]\r\nPlayer=Blue\r\n[Base]\r\n000=GTWR,318771712\r\n[Structures]\r\n" +
            structures + "[Waypoints]\r\n0=1\r\n");
  Run(scenario::ReadPlayer);
  std::vector<testing_support::LoggedCall> calls;
  testing_support::TheSystem().SetCallLog(&calls);
  Run(scenario::ReadStructures);
  Run(scenario::ReadBase);
  testing_support::TheSystem().SetCallLog(nullptr);
  EXPECT_EQ(scenario::StructureCount(), 30000);
  EXPECT_EQ(RowText(3), "Found 8 structure(s) already in the base section");
  for (const auto& call : calls) EXPECT_NE(call.Kind, testing_support::Call::Read) << call.Target;
}

TEST_F(PassTest, ABackupChangedAfterThePlayerPassIsReadAsItIsNow) {
  UseBackup("Player=Blue\r\n[Structures]\r\n1=Red,GTWR,256,1\r\n[Base]\r\n000=GTWR,256\r\n");
  Run(scenario::ReadPlayer);
  // Edited meanwhile: other lines before both sections, which now stand elsewhere.
  WriteFile(scenario::BackupName,
            "[Base]\r\n000=GTWR,512\r\n[Structures]\r\n1=Red,GTWR,256,2\r\n2=Red,PROC,256,3\r\n");
  Run(scenario::ReadStructures);
  Run(scenario::ReadBase);
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"RED|GTWR|2", "RED|PROC|3"}));
  EXPECT_EQ(Flags(), (std::vector<bool>{true, false}));
}

}  // namespace
