/*
 * Writes scenario texts as backup files, runs scenario::ReadScenario over them and compares the
 * result with hand-worked tables or with the game's own reading of the same text. PassTest carries
 * the state: each Read makes a new Scenario, binds its Backup to the bytes and keeps the returned
 * ScenarioRead in read_. The tests then look at both, through helpers that flatten the table, the
 * kept entries and the rebuild order into plain vectors. The cases go from the player's side
 * through the structures and the old [Base] lines to the order in which the game reads its
 * entries. The last test replaces hand-made cases by random texts, with ReadGameText as the
 * reference.
 */
#include "scenario/reading_pass.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/transcript.h"
#include "platform/files/sys.h"
#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "scenario/game_codes.h"
#include "scenario/game_reading.h"
#include "scenario/scenario.h"
#include "scenario/structure_table.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::WriteFile;

class PassTest : public testing_support::ProgramStateTest {
 protected:
  // The base part runs first because NewScenario takes its file names from dir_, which this class
  // does not set up itself. The console is started before any Read, since Read compares its
  // transcript before and after the pass.
  void SetUp() override {
    ProgramStateTest::SetUp();
    testing_support::TheConsole().Start();
    NewScenario();
  }

  // A new run's scenario, named as the driver names it.
  void NewScenario() {
    // Assigning the new object destroys the previous one, so table, kept entries and order start
    // afresh for each case of a loop. A reference obtained from S() before this call must not be
    // used after it.
    scenario_ = std::make_unique<scenario::Scenario>();
    scenario_->Name = dir_.File("scen.ini");
    scenario_->BackupName = dir_.File("scen.bak");
  }
  scenario::Scenario& S() { return *scenario_; }

  // The state right after the backup is made: only the backup exists and Backup is bound to it.
  void UseBackup(const std::string& bytes) {
    ::unlink(S().Name.c_str());
    // The bytes go to the backup's name while the scenario's own name has just been unlinked. A
    // test can therefore tell from Exists(S().Name) whether the pass created the scenario file.
    WriteFile(S().BackupName, bytes);
    // Binding follows the write, so the file already holds its bytes when the pass comes to open
    // it through Backup.
    S().Backup.Bind(testing_support::TheSystem(), S().BackupName);
  }

  // Runs the pass on a new scenario with `bytes` as its backup. The pass must neither end the
  // run nor print anything (saying what it found is the driver's), and must leave the backup
  // closed.
  void Read(const std::string& bytes) {
    // A fresh scenario comes before UseBackup, because the names and the Backup that UseBackup
    // works on belong to the current scenario. In the other order the bytes would be bound to an
    // object about to be destroyed.
    NewScenario();
    UseBackup(bytes);
    // Taken after the setup and right before the pass, so that the comparison below covers nothing
    // but what the pass itself prints.
    const std::string before = testing_support::TheConsole().TranscriptSinceClear();
    try {
      read_ = scenario::ReadScenario(S());
    } catch (const platform::RunEnded& end) {
      // The failure is recorded without leaving the function, so the checks below still run. The
      // assignment to read_ did not happen in that case, and read_ still holds the result of an
      // earlier Read, or its initial state; later mismatches in the same case may just follow from
      // this.
      ADD_FAILURE() << "the pass ended the run: " << end.ExitCode << " " << end.Report();
    }
    EXPECT_FALSE(S().Backup.IsOpen());
    EXPECT_EQ(testing_support::TheConsole().TranscriptSinceClear(), before)
        << "the pass prints nothing";
  }

  // Owner|Code|Cell per entry, in table order.
  std::vector<std::string> TableRows() {
    // The bars keep empty fields visible: a line such as "Junk" gives "||0", with no owner, no
    // code and cell 0. Cell is printed as a signed number, so a wrapped value shows as it is
    // stored.
    std::vector<std::string> rows;
    for (const auto& e : S().Table)
      rows.push_back(e.Owner + "|" + e.Code + "|" + std::to_string(e.Cell));
    return rows;
  }
  // Code,Coordinate|cell per kept entry.
  std::vector<std::string> KeptRows() {
    // Coordinate is compared as text and Cell as the number derived from it, so a row such as
    // "NUKE, 218107136|0" shows that the blank was kept although the number was read as 0.
    std::vector<std::string> rows;
    for (const auto& k : S().Kept)
      rows.push_back(k.Code + "," + k.Coordinate + "|" + std::to_string(k.Cell));
    return rows;
  }
  // The table's rows marked for rebuild.
  std::vector<bool> Flags() {
    // Covers the table's rows alone, so the result has the table's length even when entries were
    // kept. Kept rows follow them in the same numbering and appear in Places.
    std::vector<bool> flags;
    for (std::size_t row = 0; row < S().Table.size(); ++row)
      flags.push_back(S().Order.Rebuild(static_cast<std::int64_t>(row)));
    return flags;
  }
  // Every row's place, -1 for none: the table's rows, then the kept ones.
  std::vector<std::int64_t> Places() {
    // Index r below the table's size is table row r; index size + k is Kept[k]. With three
    // structures and two kept entries, {-1, 1, -1, 0, 2} says that the second structure is rebuilt
    // between the two kept entries.
    std::vector<std::int64_t> places;
    for (std::int64_t row = 0; row < S().Order.Rows(); ++row)
      places.push_back(S().Order.Place(row));
    return places;
  }

  // Replaced by each Read, whereas the fixture object itself lives for one whole TEST_F with all
  // its cases.
  std::unique_ptr<scenario::Scenario> scenario_;
  scenario::ScenarioRead read_;
};

// Structure lines, each "k=Red,CODE,256,CELL", for the given codes and cells.
std::string Structures(const std::vector<std::pair<std::string, int>>& structures) {
  // No player line is written, so every Red structure enters the table, and row i is the i-th pair
  // given. The section is left open at the end: text appended to it must begin with a header, or
  // its lines would be read as further structures.
  std::string lines = "[Structures]\r\n";
  int key = 0;
  for (const auto& [code, cell] : structures)
    lines += std::to_string(key++) + "=Red," + code + ",256," + std::to_string(cell) + "\r\n";
  return lines;
}

// --- The player's side ---

TEST_F(PassTest, PlayerComesFromTheLastLineContainingPlayerEquals) {
  // Side and Player are checked apart because the pass returns the side as written but stores it
  // in capitals in the scenario: "bLuE" stays "bLuE" in read_.Player and becomes "BLUE" in
  // S().Player. The search is for the exact letters "Player=" anywhere in a line, so comments and
  // longer keys count, and a later empty value wipes an earlier one.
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
      {"in any section", "[Structures]\r\n1=Red,A,256,1\r\nPlayer=Red\r\n[Base]\r\nPlayer=Blue",
       "Blue", "BLUE"},
      {"empty file", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Read(c.File);
    EXPECT_EQ(read_.Player, c.Side);
    EXPECT_EQ(S().Player, c.Player);
  }
}

// The first line has 401 characters and the second 307, so both a line to pass over and the line
// that matters exceed 255. A reader working in pieces of 255 would lose the end of the side or
// take a piece for a line of its own.
TEST_F(PassTest, PlayerLineLongerThan255CharactersIsReadWhole) {
  std::string side(300, 'x');
  Read(";" + std::string(400, '-') + "\r\nPlayer=" + side + "\r\n");
  EXPECT_EQ(read_.Player, side);
  EXPECT_EQ(S().Player, std::string(300, 'X'));
}

// Two readings of the player live side by side. This one follows the game: inside [Basic], first
// matching line, blanks around the value dropped, and the value sought beyond the line end if the
// key's line has no "=". A value of GoodGuy in any case, or none, gives BadGuy; any other side
// gives GoodGuy.
TEST_F(PassTest, TheBaseSideIsTheOtherOfTheGamesPlayerInBasic) {
  struct Case {
    const char* Name;
    std::string Basic;  // the lines of [Basic]
    std::string BaseSide;
  } cases[] = {
      {"GoodGuy", "Player=GoodGuy\r\n", "BadGuy"},
      {"BadGuy", "Player=BadGuy\r\n", "GoodGuy"},
      {"any case of the value", "Player=goodguy\r\n", "BadGuy"},
      {"another side", "Player=Multi2\r\n", "GoodGuy"},
      {"missing: GoodGuy plays", "Name=x\r\n", "BadGuy"},
      {"empty: GoodGuy plays", "Player=  \r\n", "BadGuy"},
      {"blanks around the value", "Player=  BadGuy \t\r\n", "GoodGuy"},
      {"blank before =", "Player =BadGuy\r\n", "GoodGuy"},
      {"the rest of the key in any case", "PLAYER=BadGuy\r\n", "GoodGuy"},
      {"its first letter exactly", "player=BadGuy\r\n", "BadGuy"},
      {"a blank before the key", " Player=BadGuy\r\n", "BadGuy"},
      {"the first line wins", "Player=BadGuy\r\nPlayer=GoodGuy\r\n", "GoodGuy"},
      {"no = on its line: the next one's value", "Player\x20\r\nName=BadGuy\r\n", "GoodGuy"},
  };
  for (const Case& c : cases) {
    // The name of the case is the trace, as the same two expectations would otherwise fail without
    // telling which text was read.
    SCOPED_TRACE(c.Name);
    // Fortix's own player line elsewhere plays no part.
    Read("Player=Nobody\r\n[Basic]\r\n" + c.Basic + "[Structures]\r\n1=Red,A,256,1\r\n");
    EXPECT_EQ(S().BaseSide, c.BaseSide);
  }
  Read("[Structures]\r\n1=Red,A,256,1\r\n[Basic2]\r\nPlayer=GoodGuy\r\n");
  EXPECT_EQ(S().BaseSide, "BadGuy") << "only [Basic] holds the game's player";
}

// --- The structures ---

TEST_F(PassTest, CollectsEveryStructureNotOwnedByThePlayerInSectionOrder) {
  Read(
      "Player=Blue\r\n"
      "[Structures]\r\n"
      "\r\n"                               // does not end the section
      ";0=Red,GTWR,256,1\r\n"              // comment
      "1=Red,GTWR,256,1234\r\n"
      "2=blue,WALL,256,2\r\n"              // owner compared without case
      "3=BLUE,WALL,256,3\r\n"
      "4=Blue,WALL,256,4\r\n"
      "5=Blue ,WALL,256,5\r\n"             // a blank makes it another side
      "6=Harkonnen,ConYard,256,70000\r\n"  // owner cut to 7, code to 4, cell to 16 bits
      "7=ordos,wall,256,12 \r\n"           // code kept in lower case; bad cell gives 0
      "8=Red\r\n"                          // missing fields are empty
      "9=,GTWR,256,9\r\n"                  // empty owner is not the player
      "Junk\r\n"
      "[Base]\r\n"
      "10=Red,GTWR,256,10\r\n"
      "[Structures]\r\n"
      "11=Red,GTWR,256,11\r\n");
  EXPECT_TRUE(read_.StructuresFound);
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"RED|GTWR|1234", "BLUE |WALL|5",
                                                    "HARKONN|ConY|4464", "ORDOS|wall|0", "RED||0",
                                                    "|GTWR|9", "||0"}));
}

// The filter depends on a line that may come after the structures, so no entry can be finally
// dropped before the end of the file. The player's name is compared with the uncut owner: for
// Harkonnen, "HarkonnenX" remains although it is stored as HARKONN, the same seven letters the
// player's own name would give.
TEST_F(PassTest, StructuresAreFilteredWithTheLastPlayerLineWhereverItStands) {
  const std::string structures = "1=Red,GTWR,256,1\r\n2=Blue,GTWR,256,2\r\n3=red,WALL,256,3\r\n";
  struct Case {
    const char* Name;
    std::string File;
    std::vector<std::string> Rows;
  } cases[] = {
      {"before the section", "Player=Blue\r\n[Structures]\r\n" + structures,
       {"RED|GTWR|1", "RED|WALL|3"}},
      {"after it", "[Structures]\r\n" + structures + "[Basic]\r\nPlayer=Red\r\n", {"BLUE|GTWR|2"}},
      {"changed after it",
       "Player=Red\r\n[Structures]\r\n" + structures + "[Basic]\r\nPlayer=Blue\r\n",
       {"RED|GTWR|1", "RED|WALL|3"}},
      {"inside it", "Player=Red\r\n[Structures]\r\n" + structures + "Player=bLUE\r\n",
       {"RED|GTWR|1", "RED|WALL|3"}},  // the player line is the player's own structure line
      {"no side owns anything", "Player=Gold\r\n[Structures]\r\n" + structures,
       {"RED|GTWR|1", "BLUE|GTWR|2", "RED|WALL|3"}},
      {"without a player only empty owners go",
       "[Structures]\r\n1=Red,A,256,1\r\n2=,B,256,2\r\n3\r\n",
       {"RED|A|1"}},
      {"the owner is compared whole before it is cut",
       "Player=Harkonnen\r\n[Structures]\r\n1=Harkonnen,A,256,1\r\n2=HarkonnenX,B,256,2\r\n"
       "3=Harkonn,C,256,3\r\n",
       {"HARKONN|B|2", "HARKONN|C|3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Read(c.File);
    EXPECT_EQ(TableRows(), c.Rows);
  }
}

// A "[" ends the section just when it is the first character of its line. " [x]=Red" is therefore
// a structure line with owner Red and no code, whereas a lone "[" at the end of the file closes
// the section and adds no row.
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
    // The player line stands in front so that Red's structures are not the player's, and so that
    // the header is never the first line of the file.
    Read("Player=Blue\r\n" + c.File);
    EXPECT_TRUE(read_.StructuresFound);
    EXPECT_EQ(TableRows(), c.Rows);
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
    // When the header is not recognised, the structure line after it belongs to no section, so the
    // table has to stay empty as well as StructuresFound being false.
    std::string file = std::string("Player=Blue\r\n") + c.Header + "\r\n1=Red,A,256,1\r\n";
    Read(file);
    EXPECT_EQ(read_.StructuresFound, c.Found);
    EXPECT_EQ(TableRows(),
              c.Found ? std::vector<std::string>{"RED|A|1"} : std::vector<std::string>{});
    // Putting the scenario back is the driver's: the pass leaves the backup as it is.
    EXPECT_EQ(ReadFile(S().BackupName), file);
    // UseBackup removed this file, so its presence would mean that the pass wrote it.
    EXPECT_FALSE(Exists(S().Name));
  }
}

TEST_F(PassTest, TableGrowsPastAnyFixedSizeAndCountsWithoutWrap) {
  std::string file = "Player=Blue\r\n[Structures]\r\n";
  // The last structure's cell is written as 39999, which does not fit a signed 16-bit cell and is
  // stored as 39999 - 65536 = -25537. The number of entries must not wrap the same way, hence the
  // separate check of the count.
  const int count = 40000;  // beyond both 256 and the 16-bit range
  for (int i = 0; i < count; ++i)
    file += std::to_string(i) + "=Red,GTWR,256," + std::to_string(i) + "\r\n";
  Read(file);
  ASSERT_EQ(scenario::StructureCount(S().Table), count);
  // Entry counts from 1, so the first structure, written with cell 0, is entry 1, and the last one
  // is entry 40000.
  EXPECT_EQ(scenario::Entry(S().Table, 1).Cell, 0);
  EXPECT_EQ(scenario::Entry(S().Table, count).Cell,
            static_cast<std::int16_t>(count - 1));  // 16-bit cell
}

// The long field comes before the field that matters in both sections: the cell 1234 follows 300
// characters, and so does the coordinate 318771712, which is also cell 1234. Both must be read
// whole for the first entry to be marked and the one on cell 7 not.
TEST_F(PassTest, LinesLongerThan255CharactersAreReadWhole) {
  Read("Player=Blue\r\n[Structures]\r\n1=Red,GTWR," + std::string(300, 'x') +
       ",1234\r\n2=Red,A,0,7\r\n[Base]\r\n000=" + std::string(300, 'W') + ",318771712\r\n");
  EXPECT_EQ(TableRows(), (std::vector<std::string>{"RED|GTWR|1234", "RED|A|7"}));
  EXPECT_EQ(Flags(), (std::vector<bool>{true, false}));
}

// --- The old [Base] section's lines, as Fortix has always read them ---

TEST_F(PassTest, BaseLinesMarkEveryEntryOnTheirCell) {
  // Without a Count line the game reads no entry: only the lines' own cells count.
  struct Case {
    const char* Name;
    std::string Lines;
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
      {"two lines for one cell count twice", "000=GTWR,318771712\r\n001=GTWR,318771712",
       {1, 0, 0, 0, 0, 1}, 4},
  };
  const std::string structures = Structures(
      {{"GTWR", 1234}, {"GTWR", 27058}, {"GTWR", 1}, {"GTWR", 0}, {"GTWR", -1}, {"GTWR", 1234}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Read(structures + "[Base]\r\n" + c.Lines + "\r\n");
    EXPECT_EQ(Flags(), c.Marked);
    // Matches counts pairs of a line and an entry, not marked entries: two lines for cell 1234,
    // where two entries stand, give 4 with two flags set.
    EXPECT_EQ(read_.Matches, c.Matches);
    EXPECT_TRUE(S().Kept.empty());
  }
}

// 256, 512 and 768 are the coordinates of cells 1, 2 and 3, so the flags tell which lines were
// taken as part of the section. The header must begin its line, in any case of letters and with
// anything behind it, and a second [Base] adds nothing.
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
      {"no header", "[Other]\r\n000=WAL,256\r\n", {0, 0, 0}},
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
    // The [Map] header closes the structures, so that lines standing before or without a valid
    // [Base] header are not taken for structures and would show only as wrong flags.
    Read(Structures({{"A", 1}, {"A", 2}, {"A", 3}}) + "[Map]\r\n" + c.File);
    EXPECT_EQ(Flags(), c.Marked);
  }
}

TEST_F(PassTest, ManyEntriesOnOneCellAreAllMarkedAndCounted) {
  std::vector<std::pair<std::string, int>> structures;
  // Even rows stand on cell 1234 and odd rows on their own number, at most 999, so no odd row can
  // share the cell. Marking has to reach all 500 even rows, and repeated lines must go on counting
  // after the first one has set the flags.
  for (int i = 0; i < 1000; ++i) structures.push_back({"GTWR", i % 2 == 0 ? 1234 : i});
  std::string file = Structures(structures) + "[Base]\r\n";
  for (int i = 0; i < 40; ++i) file += "000=GTWR,318771712\r\n";
  Read(file);
  const std::vector<bool> flags = Flags();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(flags[static_cast<std::size_t>(i)], i % 2 == 0) << i;
  // 500 entries times 40 lines: past the 16-bit range.
  EXPECT_EQ(read_.Matches, 20000);
}

TEST_F(PassTest, LargeTablesMarkTheSameWay) {
  // Cells run from -1 to 4998 and then repeat. With 1000 entries just the one on cell -1 is named;
  // with 70000 each cell has 14 entries, which makes 42 marks. As each cell is named by one line,
  // Matches equals the number of marked rows.
  for (int size : {1000, 70000}) {
    SCOPED_TRACE(size);
    std::vector<std::pair<std::string, int>> structures;
    for (int i = 0; i < size; ++i) structures.push_back({"GTWR", i % 5000 - 1});
    // Cells 1234, -1 and 4998: the coordinates 318771712, 4294967040 and 1308624384.
    Read(Structures(structures) +
         "[Base]\r\n000=GTWR,318771712\r\n001=GTWR,4294967040\r\n002=GTWR,1308624384\r\n");
    const std::vector<bool> flags = Flags();
    int marked = 0;
    for (int i = 0; i < size; ++i) {
      const int cell = i % 5000 - 1;
      const bool want = cell == 1234 || cell == -1 || cell == 4998;
      ASSERT_EQ(flags[static_cast<std::size_t>(i)], want) << i;
      marked += want;
    }
    EXPECT_EQ(read_.Matches, marked);
  }
}

TEST_F(PassTest, EntriesOnHundredsOfCellsTakeTheirStructuresInTheirOwnOrder) {
  // 600 cells, named in an order of their own: the entries take their structures the same way
  // whether few cells are named or many, before and after the cells outgrow a small table.
  constexpr int Cells = 600;
  std::vector<std::pair<std::string, int>> structures;
  for (int i = 0; i < Cells; ++i) structures.push_back({"GTWR", i * 7 + 65});
  std::string base = "[Base]\r\nCount=" + std::to_string(Cells + 1) + "\r\n";
  // One slot per structure and a last one for the kept entry; -1 would mean that no entry claimed
  // the row, so the loop must overwrite every slot.
  std::vector<std::int64_t> want(Cells + 1, -1);
  for (int k = 0; k < Cells; ++k) {
    // 37 and 600 have no common factor, so k * 37 % 600 takes each value from 0 to 599 once and
    // every row is named exactly once. k = 0 gives row 599, k = 1 row 562, k = 17 row 570.
    const int row = Cells - 1 - k * 37 % Cells;
    // This is the cell formula used to build the structures, and the coordinate below splits it
    // into row and column: row 599 has cell 4258 = 66 * 64 + 34.
    const int cell = row * 7 + 65;
    char key[8];
    std::snprintf(key, sizeof key, "%03d", k);
    base += std::string(key) + "=" + structures[static_cast<std::size_t>(row)].first + "," +
            std::to_string((cell / 64) << 24 | (cell % 64) << 8) + "\r\n";
    want[static_cast<std::size_t>(row)] = k;
  }
  // And one on a cell without a structure, 4201 (65, 41), kept after the table's rows.
  base += std::to_string(Cells) + "=FACT," + std::to_string(65 << 24 | 41 << 8) + "\r\n";
  // The structures' cells are 65 plus multiples of 7, and 4201 - 65 = 4136 is not one, so this
  // entry finds no structure. It is entry 600 and thus has place 600, behind all the others, and
  // it adds nothing to Matches.
  want[Cells] = Cells;
  Read(Structures(structures) + base);
  EXPECT_EQ(Places(), want);
  EXPECT_EQ(KeptRows(), std::vector<std::string>{"FACT,1090529536|4201"});
  EXPECT_EQ(read_.Matches, Cells);
}

TEST_F(PassTest, SectionsAreFoundInAnyOrderInOneReadOfTheFile) {
  std::string structures;
  for (int i = 0; i < 30000; ++i)
    structures += std::to_string(i) + "=Red,GTWR,256," + std::to_string(i % 4096) + "\r\n";
  // The player line is the very last one and has no line end, so the Blue structure on cell 1234
  // must be dropped after it was read. The cell of [Base] is likewise named before any structure
  // is known.
  UseBackup("[Base]\r\n000=GTWR,318771712\r\n[Waypoints]\r\n0=1\r\n[Structures]\r\n" + structures +
            "1=Blue,GTWR,256,1234\r\n[Basic]\r\nPlayer=Blue");
  std::vector<testing_support::LoggedCall> calls;
  // The log is switched on after the backup was written and bound, so it holds the calls of the
  // pass alone. It is switched off again before the local vector goes away.
  testing_support::TheSystem().SetCallLog(&calls);
  read_ = scenario::ReadScenario(S());
  testing_support::TheSystem().SetCallLog(nullptr);
  EXPECT_EQ(read_.Player, "Blue");
  EXPECT_EQ(scenario::StructureCount(S().Table), 30000);
  // i % 4096 is 1234 for i = 1234, 5330 and so on up to 29906, eight structures in all; Blue's
  // structure on the same cell would have made it nine.
  EXPECT_EQ(read_.Matches, 8);
  EXPECT_EQ(S().Order.Count(), 8);
  int opens = 0, seeks = 0;
  for (const auto& call : calls) {
    opens += call.Kind == testing_support::Call::OpenRead;
    seeks += call.Kind == testing_support::Call::Seek;
  }
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(seeks, 0) << "read once, from the first line to the last";
}

// --- The entries the game reads from the old section, and their order ---

TEST_F(PassTest, TheOldSectionsOrderAndEntriesAreKept) {
  // FACT on cell 650, PROC on 1100, NUKE on 845; listed in this order, so a fresh list numbers
  // them 2, 1, 0. Coordinates: 650 is 167774720, 1100 is 285215744, 845 is 218107136.
  const std::string structures =
      "[Structures]\r\n0=BadGuy,FACT,256,650\r\n1=BadGuy,PROC,256,1100\r\n"
      "2=BadGuy,NUKE,256,845\r\n";
  struct Case {
    const char* Name;
    std::string Base;
    std::vector<std::int64_t> Places;  // FACT, PROC, NUKE, then the kept rows
    std::vector<std::string> Kept;
    std::int64_t Matches;
  } cases[] = {
      {"as Fortix writes it: unchanged",
       "002=FACT,167774720\r\n001=PROC,285215744\r\n000=NUKE,218107136\r\nCount=3", {2, 1, 0},
       {}, 3},
      {"a hand-set order survives",
       "000=FACT,167774720\r\n001=PROC,285215744\r\n002=NUKE,218107136\r\nCount=3", {0, 1, 2},
       {}, 3},
      {"only some of them", "000=NUKE,218107136\r\n001=FACT,167774720\r\nCount=2", {1, -1, 0}, {},
       2},
      {"a line the game does not read marks in a fresh list's place",
       "000=NUKE,218107136\r\nCount=1\r\n001=PROC,285215744", {-1, 1, 0}, {}, 2},
      {"an entry on an empty cell is kept in its place",
       "000=FACT,167774720\r\n001=GUN,100000000\r\n002=NUKE,218107136\r\nCount=3",
       {0, -1, 2, 1}, {"GUN,100000000|481"}, 2},
      {"kept entries come after the structures, in the game's order",
       "000=V01,0\r\n001=PROC,285215744\r\n002=SILO,  7 ; on cell 0\r\nCount=3", {-1, 1, -1, 0, 2},
       {"V01,0|0", "SILO,  7 ; on cell 0|0"}, 1},
      {"a short line the game reads is kept too",
       "000=NUKE,218107136\r\n1=x\r\nCount=2\r\n001=HQ,256", {-1, -1, 0, 1}, {"HQ,256|1"}, 1},
      {"a short entry on an empty cell", "000=X,0\r\nCount=1", {-1, -1, -1, 0}, {"X,0|0"}, 0},
      {"off-grid bits: the structure on the game's cell",
       "000=NUKE,218107264\r\n001=FACT,167774720\r\nCount=2", {1, -1, 0}, {}, 2},
      {"the game's cell, not field 3's", "000=NUKE,218107136 ; power\r\nCount=1", {-1, -1, 0}, {},
       0},
      {"a blank before the coordinate: the game reads 0", "000=NUKE, 218107136\r\nCount=1",
       {-1, -1, -1, 0}, {"NUKE, 218107136|0"}, 0},
      {"a column of 64 or more runs into the row: cell 1094",
       "000=FACT,285230592\r\nCount=1", {-1, -1, -1, 0}, {"FACT,285230592|1094"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Read("[Basic]\r\nPlayer=GoodGuy\r\n" + structures + "[Base]\r\n" + c.Base + "\r\n");
    EXPECT_EQ(Places(), c.Places);
    EXPECT_EQ(KeptRows(), c.Kept);
    // Matches follows the older reading by field 3, so it can differ from the number of places:
    // "218107136 ; power" gives the NUKE a place through the game's cell, but counts 0 because
    // field 3 is not a plain number.
    EXPECT_EQ(read_.Matches, c.Matches) << "counted as before: long lines by their field 3";
  }
}

// The game asks for 000, 001 and so on up to Count - 1, wherever those lines stand, and stops at
// the first key that is missing or has no code or no comma. Count=3 with 000 and 002 therefore
// yields one entry. A key without "=" on its line takes the value of the next one, so "000 A"
// followed by "x=B,0" reads as B.
TEST_F(PassTest, TheGameReadsCountThenEachKeyUpToTheFirstItCannotUse) {
  // Every entry names an empty cell, so each one it reads becomes a kept row.
  struct Case {
    const char* Name;
    std::string Base;
    std::vector<std::string> Kept;  // codes, in the order the game reads them
  } cases[] = {
      {"no Count", "000=A,0\r\n", {}},
      {"Count=0", "000=A,0\r\nCount=0\r\n", {}},
      {"negative", "000=A,0\r\nCount=-1\r\n", {}},
      {"Count=+1", "000=A,0\r\n001=B,0\r\nCount=+1\r\n", {"A"}},
      {"digits up to the first other character", "000=A,0\r\n001=B,0\r\nCount=1 ; one\r\n",
       {"A"}},
      {"at most 14 characters", "000=A,0\r\nCount=000000000000001\r\n", {}},
      {"blanks before its value", "000=A,0\r\nCount =  1\r\n", {"A"}},
      {"lower case c is not Count", "000=A,0\r\ncount=1\r\n", {}},
      {"a blank before the key", "000=A,0\r\n Count=1\r\n", {}},
      {"the first Count wins", "000=A,0\r\n001=B,0\r\nCount=1\r\nCount=2\r\n", {"A"}},
      {"keys in any order", "001=B,0\r\nCount=3\r\n002=C,0\r\n000=A,0\r\n", {"A", "B", "C"}},
      {"a missing key ends it", "000=A,0\r\n002=C,0\r\nCount=3\r\n", {"A"}},
      {"beyond Count", "000=A,0\r\n001=B,0\r\nCount=1\r\n", {"A"}},
      {"a key written twice: its first line", "000=A,0\r\n000=B,0\r\nCount=1\r\n", {"A"}},
      {"no comma ends it", "000=A,0\r\n001=B\r\n002=C,0\r\nCount=3\r\n", {"A"}},
      {"no code ends it", "000=,0\r\n001=B,0\r\nCount=2\r\n", {}},
      {"keys as the game asks for them", "0000=A,0\r\n00=B,0\r\n000=C,0\r\nCount=1\r\n", {"C"}},
      {"a blank before =", "000 =A,0\r\nCount=1\r\n", {"A"}},
      {"a blank before the number", " 000=A,0\r\nCount=1\r\n", {}},
      {"a tab after the number", "000\t=A,0\r\nCount=1\r\n", {}},
      {"no = on the key's line: the next one's value", "000 A\r\nx=B,0\r\nCount=1\r\n", {"B"}},
      {"blanks kept in the code", "000=A ,0\r\nCount=1\r\n", {"A "}},
      {"key 1000 past 999", [] {
         std::string lines;
         for (int i = 0; i <= 1000; ++i) lines += scenario::BaseKey(i) + "=A,0\r\n";
         return lines + "Count=1001\r\n";
       }(), std::vector<std::string>(1001, "A")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The one structure stands on cell 650, which no entry names. It takes row 0 of the order,
    // which is why the kept rows below start at row 1.
    Read("[Structures]\r\n0=BadGuy,FACT,256,650\r\n[Base]\r\n" + c.Base);
    std::vector<std::string> codes;
    for (const auto& k : S().Kept) codes.push_back(k.Code);
    EXPECT_EQ(codes, c.Kept);
    // Kept rows come last and in that order: the first read is rebuilt first.
    for (std::size_t k = 0; k < S().Kept.size(); ++k)
      EXPECT_EQ(S().Order.Place(static_cast<std::int64_t>(1 + k)), static_cast<std::int64_t>(k));
  }
}

// An entry takes a structure with its own code that is still free, otherwise the first free one on
// the cell. PROC then FACT on cell 650 gives the FACT to the first entry and the gun to the
// second. An entry that finds all of them taken uses up no place: after three FACT entries the
// NUKE has place 2, not 3. Nothing is kept, as the cell does have structures.
TEST_F(PassTest, AnEntryStandsForOneStructureOnItsCellAndMarksThemAll) {
  // Two structures on cell 650 and one on 845.
  const std::string structures =
      "[Structures]\r\n0=BadGuy,FACT,256,650\r\n1=BadGuy,gun,256,650\r\n2=BadGuy,NUKE,256,845\r\n";
  struct Case {
    const char* Name;
    std::string Base;
    std::vector<std::int64_t> Places;  // FACT, gun, NUKE
  } cases[] = {
      // Unnamed by its own entry, the gun keeps a fresh list's place among the others.
      {"one entry marks both", "000=NUKE,218107136\r\n001=FACT,167774720\r\nCount=2", {2, 1, 0}},
      {"the entry's own code first, in any case",
       "000=GUN,167774720\r\n001=NUKE,218107136\r\nCount=2",
       {2, 0, 1}},
      {"each entry its own structure",
       "000=GUN,167774720\r\n001=NUKE,218107136\r\n002=FACT,167774720\r\nCount=3",
       {2, 0, 1}},
      {"without its code, the first not yet taken",
       "000=PROC,167774720\r\n001=PROC,167774720\r\n002=NUKE,218107136\r\nCount=3", {0, 1, 2}},
      {"one taken without its code is passed over by its code's entry",
       "000=PROC,167774720\r\n001=FACT,167774720\r\nCount=2", {0, 1, -1}},
      {"a third entry for the cell stands for nothing",
       "000=FACT,167774720\r\n001=FACT,167774720\r\n002=FACT,167774720\r\n"
       "003=NUKE,218107136\r\nCount=4",
       {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Read(structures + "[Base]\r\n" + c.Base + "\r\n");
    EXPECT_EQ(Places(), c.Places);
    EXPECT_TRUE(S().Kept.empty());
  }
}

TEST_F(PassTest, TheGamesReadingOfTheFileIsThatOfItsText) {
  // Read from the file, with its skips and refills, the pass keeps what the game's reading of
  // the same bytes held whole gives: no structure stands on an entry's cell, so every entry the
  // game can use becomes a kept row, in the game's order.
  const std::string lines[] = {
      "[Basic]", "[Base]", "[BASE] x", " [Base]", "[Next]", "Player=BadGuy", "Player",
      " Player=Multi1", "Count=3", "Count=+2abc", "Count", "000=A,256", "001=B,,512",
      "001 C", "002=,D,768", "002=E", "0003=F,1", "x=G,1024", "003=H, 1", "; 000=I,1", ""};
  const std::string ends[] = {"\r\n", "\r\n", "\r\n", "\r", "\n"};
  // The fixed seed makes the rounds repeatable, so the round number in the trace is enough to find
  // a failing text again.
  std::mt19937 random(5);
  for (int round = 0; round < 1000; ++round) {
    SCOPED_TRACE(round);
    // The structure stands on cell 4095, while the usable coordinates in the list above give small
    // cells, so no entry can find a structure and vanish from Kept.
    std::string text = "[Structures]\r\n0=Nobody,FACT,256,4095\r\n";
    const int count = 4 + static_cast<int>(random() % 20);
    for (int i = 0; i < count; ++i) {
      if (random() % 8 == 0) {
        // Lines the pass skips unread, sometimes past its first window.
        text += "[Filler]\r\n";
        const int filler = random() % 40 == 0 ? 30000 : 3;
        for (int k = 0; k < filler; ++k) text += "filler line " + std::to_string(k) + "\r\n";
      }
      text += lines[random() % std::size(lines)];
      // Every line but the last gets a line end; the last goes without one about half the time.
      // Lone CR and LF ends are mixed in because a value runs up to a CR: an LF alone does not end
      // it, so it can run on into the following line.
      if (i + 1 < count || random() % 2) text += ends[random() % std::size(ends)];
    }
    Read(text);
    scenario::GameReading game;
    // The reference is given the same bytes as one string, so a difference from the pass points to
    // its reading in pieces: a key, value or header lost or torn where it skips or refills.
    scenario::ReadGameText(text, game);
    EXPECT_EQ(S().BaseSide, scenario::BaseSideFor(scenario::GamePlayerSide(game.Player())));
    std::vector<std::string> want;
    // Built in the form of KeptRows, so that code, coordinate text, cell and order are all
    // compared at once.
    for (const scenario::OldBaseEntry& e : game.UsableEntries())
      want.push_back(std::string(e.Code) + "," + std::string(e.Coordinate) + "|" +
                     std::to_string(e.Cell));
    EXPECT_EQ(KeptRows(), want);
  }
}

}  // namespace
