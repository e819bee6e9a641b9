// fortix --check, run as a user runs it: the report and the exit code for each way the game's
// reading can go, the size rule at its boundaries, a campaign folder, and the files left exactly
// as they were. Also run against fortix.exe, whose report has CR LF line ends.
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "check/check_fixtures.h"
#include "test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunFortix;
using testing_support::TempDir;
using testing_support::WriteFile;

using check_fixtures::Basic;
using check_fixtures::Commas;
using check_fixtures::FortyStructures;
using check_fixtures::OfSize;
using check_fixtures::Report;
using check_fixtures::Structures;
using check_fixtures::Triggers;

// Line 10 is the [Base] header, line 11 the first line after it.
std::string WithBase(const std::string& base) {
  return Basic + Structures + Triggers + "[Base]\r\n" + base;
}
// Takes the text by value because it is edited in place; the caller's string stays as it was.
std::string Replaced(std::string text, const std::string& lineEnd) {
  // The search goes on behind the text just put in, so a replacement is not looked at again. For
  // "a\r\nb\r\n" and "\n": a match at 1 gives "a\nb\r\n" and moves on to 2, the next match at 3
  // gives "a\nb\n" and moves on to 4, the end, where find gives npos.
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += lineEnd.size())
    text.replace(at, 2, lineEnd);
  return text;
}
// The two variants separate the two marks the game goes by: it starts a line after a LF and ends a
// value at a CR. With CR alone it finds no section; with LF alone it finds the sections but no
// value in them. The expected reports differ accordingly.
std::string LoneCR(const std::string& text) { return Replaced(text, "\r"); }
std::string LoneLF(const std::string& text) { return Replaced(text, "\n"); }

// One file and what the check says about it. The cases fill this by position, so the order of the
// fields matters.
struct Case {
  const char* Name;
  std::string Scenario;
  // A verdict on the whole file begins with a blank (" no problems found"), a finding with its
  // line number ("11: error: ..."). Just the first "scen.ini:" is left out; later lines of the
  // same report spell it out.
  std::string Report;  // after "scen.ini:"
  // 0 for a clean file or one without a [Base] section and without findings; 1 as soon as there is
  // a finding, a warning as much as an error.
  int ExitCode;
};

// Runs the program once per case, in a fresh folder that holds just that case's file, so nothing a
// case leaves behind can reach the next. The checks are EXPECT ones: a wrong case is reported and
// the rest still run.
void ExpectReports(const Case* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    // Names the case in each failure inside this turn of the loop; without it a failure would
    // point at the shared lines below and not say which scenario it was.
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFile(dir.File("scen.ini"), c.Scenario);
    // The name is given without its extension, so each case also shows that the program adds
    // ".ini" by itself. The report then uses the full name.
    auto run = RunFortix(dir.Path(), {"--check", "scen"}, "");
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    // The expected texts end their lines in LF alone, so the output is compared through Report and
    // not as the raw run.Out.
    EXPECT_EQ(Report(run), "scen.ini:" + c.Report);
    EXPECT_EQ(run.Err, "");
    // The scenario is still the one file in the folder: the check made no backup and left no
    // temporary file.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"scen.ini"});
  }
}

std::string TwoStructures() {
  return Basic +
         "[Structures]\r\n000=GoodGuy,FACT,256,1234,0,None\r\n"
         "001=BadGuy,WEAP,256,500,0,None\r\n";
}

// Each rule of the game's reading, each finding with what to do about it.
TEST(Check, EachWayTheGameReadsAScenarioGivesItsReportAndExitCode) {
  // A coordinate is row * 16,777,216 + column * 256. Cell 500 is row 7, column 52 (7 * 64 + 52),
  // so 117,440,512 + 13,312 = 117453824. Column 70 in row 17 gives cell 1094, not 1158: the bit
  // worth 64 is already set by the row, so just 6 is added to 1088. In the case of the cut value,
  // "WEAP," and 120 zeros make 125 characters, so a single digit of the coordinate, 1, is still
  // read. A new case needs its line numbers counted from the text it builds.
  const Case cases[] = {
      {"clean", WithBase("000=WEAP,117453824\r\n001=GUN,16777472\r\nCount=2\r\n"),
       " no problems found\n", 0},
      {"no [Base] section is no problem", Basic + Structures + "[Terrain]\r\n",
       " no [Base] section: nothing to check\n", 0},
      {"a header in another case, with a comment behind it",
       Basic + Structures + Triggers + "[BASE] ; rebuilt\r\n000=WEAP,117453824\r\nCount=1\r\n",
       " no problems found\n", 0},
      {"lines that end in CR alone: the game finds no section",
       LoneCR(WithBase("000=WEAP,117453824\r\nCount=1\r\n")),
       "1: error: the lines end in CR alone, and the game starts a line only after a LF: it "
       "finds no section and no key, and without [Structures] its structure reader reads "
       "memory it never filled; the mission may crash\n"
       "  save the file with CR LF line ends\n"
       "scen.ini: no [Base] section; 1 error\n",
       1},
      {"a header after a lone CR is no header",
       Basic + "[Terrain]\r" + Structures + Triggers +
           "[Base]\r\n000=WEAP,117453824\r\n"
           "Count=1\r\n",
       "5: error: [Structures]: the game finds no [Structures] section in what it reads "
       "(Fortix's is on line 5): its structure reader reads memory it never filled, and the "
       "mission may crash\n"
       "  end the line before it with CR LF\n"
       "scen.ini: 1 error\n",
       1},
      {"lines that end in LF alone: the game finds no value",
       LoneLF(WithBase("000=WEAP,117453824\r\nCount=1\r\n")),
       "1: error: the lines end in LF alone, and the game ends every value at a CR: it "
       "finds no value at all, takes the player for GoodGuy and Count for 0, and its "
       "structure reader works on values it never filled; the mission may crash\n"
       "  save the file with CR LF line ends\n"
       "scen.ini: 1 error\n",
       1},
      {"one line that ends in LF alone: its value runs on to the next CR",
       WithBase("000=WEAP,117453824\nCount=1\r\n"),
       "11: warning: [Base] 000: the game reads the value \"WEAP,117453824\\nCount=1\" (its "
       "line ends in LF alone: the value runs on to the CR of line 12)\n"
       "  save the file with CR LF line ends\n"
       "scen.ini:11: warning: [Base] 000: the coordinate \"117453824\\nCount=1\" is not a "
       "number as it stands: the game reads 117453824\n"
       "  write the coordinate as digits alone\n"
       "scen.ini: 2 warnings\n",
       1},
      {"no CR after the last value: the game takes its default",
       WithBase("000=WEAP,117453824\r\nCount=1"),
       "12: error: [Base] Count: no CR ends the value of Count: the game takes 0 and "
       "rebuilds nothing\n"
       "  end the line with CR LF\n"
       "scen.ini: 1 error\n",
       1},
      {"a blank before a key: the game does not find it",
       WithBase(" 000=WEAP,117453824\r\nCount=1\r\n"),
       "11: error: [Base] 000: missing: Count=1 makes the game read keys 000 to 000, and it "
       "gets nothing it can use here; the mission may crash\n"
       "  write the key at the start of the line\n"
       "scen.ini: 1 error\n",
       1},
      {"a key with a blank before it, and the same key at the start of a later line",
       WithBase(" 000=GUN,16777472\r\n000=WEAP,117453824\r\nCount=1\r\n"),
       "11: warning: [Base] 000: a blank before the key: the game never reads this line, and "
       "reads line 12 for the key\n"
       "  write the key at the start of the line, or delete the line\n"
       "scen.ini: 1 warning\n",
       1},
      {"a tab before a key", WithBase("\t000=WEAP,117453824\r\nCount=1\r\n"),
       "11: error: [Base] 000: missing: Count=1 makes the game read keys 000 to 000, and it "
       "gets nothing it can use here; the mission may crash\n"
       "  write the key at the start of the line\n"
       "scen.ini: 1 error\n",
       1},
      {"a tab after a key", WithBase("000\t=WEAP,117453824\r\nCount=1\r\n"),
       "11: error: [Base] 000: missing: Count=1 makes the game read keys 000 to 000, and it "
       "gets nothing it can use here; the mission may crash\n"
       "  write \"=\" right after the key\n"
       "scen.ini: 1 error\n",
       1},
      {"the first letter exactly, the rest in any case, a blank before the =",
       WithBase("000 =WEAP,117453824\r\nCOUNT =+1\r\n"), " no problems found\n", 0},
      {"the first letter in another case", WithBase("000=WEAP,117453824\r\ncount=1\r\n"),
       "12: error: [Base] Count: Count is missing: the game does not take \"count\" and "
       "rebuilds nothing from this section\n"
       "  write the key as Count\n"
       "scen.ini: 1 error\n",
       1},
      {"a key without = takes the next = the game finds, with that line's value",
       WithBase("Count 1\r\n000=WEAP,117453824\r\n"),
       "11: error: [Base] Count: \"WEAP,117453824\" (its line has no \"=\": the game takes the "
       "value of line 12) is not a number: the game reads 0 and rebuilds nothing\n"
       "  write \"=\" right after the key\n"
       "scen.ini: 1 error\n",
       1},
      {"a value past 126 characters is cut",
       WithBase("000=WEAP," + std::string(120, '0') + "117453824\r\nCount=1\r\n"),
       "11: warning: [Base] 000: the value is longer than the 126 characters the game "
       "keeps: it reads \"WEAP,000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000001\"\n"
       "  shorten the value\n"
       "scen.ini:11: warning: [Base] 000: the coordinate 1 has bits outside the row and "
       "column bytes: no building stands on it, so the entry never counts as built; "
       "probably meant for cell 0 [00,00]\n"
       "  the coordinate of cell 0 [00,00] is 0\n"
       "scen.ini: 2 warnings\n",
       1},
      {"Count: digits up to the first other character",
       WithBase("000=WEAP,117453824\r\n001=GUN,16777472\r\nCount=2abc\r\n"),
       "13: warning: [Base] Count: the game reads Count \"2abc\" as 2\n"
       "  write Count=2\n"
       "scen.ini: 1 warning\n",
       1},
      {"Count: a comment after it",
       WithBase("000=WEAP,117453824\r\n001=GUN,16777472\r\nCount=2 ; two\r\n"),
       " no problems found\n", 0},
      {"Count: no digits read as 0", WithBase("000=WEAP,117453824\r\nCount=one\r\n"),
       "12: error: [Base] Count: \"one\" is not a number: the game reads 0 and rebuilds "
       "nothing\n"
       "  set Count=1\n"
       "scen.ini: 1 error\n",
       1},
      {"Count: hex is no number", WithBase("000=WEAP,117453824\r\nCount=0x46004c00\r\n"),
       "12: error: [Base] Count: \"0x46004c00\" is not a number: the game reads 0 and "
       "rebuilds nothing\n"
       "  set Count=1\n"
       "scen.ini: 1 error\n",
       1},
      {"Count: 14 characters kept", WithBase("000=WEAP,117453824\r\nCount=000000000000001\r\n"),
       "12: error: [Base] Count: the game keeps 14 characters of Count, \"00000000000000\", "
       "and reads 0\n"
       "  set Count=1\n"
       "scen.ini: 1 error\n",
       1},
      {"Count: past 32 bits", WithBase("000=WEAP,117453824\r\nCount=2147483648\r\n"),
       "12: error: [Base] Count: Count \"2147483648\" is too large for 32 bits: what the game "
       "makes of it is undefined\n"
       "  set Count=1\n"
       "scen.ini: 1 error\n",
       1},
      {"Count negative", WithBase("000=WEAP,117453824\r\nCOUNT = -1\r\n"),
       "12: error: [Base] Count: -1 is negative: the game rebuilds nothing\n"
       "  set Count=1\n"
       "scen.ini: 1 error\n",
       1},
      {"Count missing", WithBase("000=WEAP,117453824\r\n"),
       "10: error: [Base] Count: Count is missing: the game rebuilds nothing from this "
       "section\n"
       "  set Count=1\n"
       "scen.ini: 1 error\n",
       1},
      {"a missing key: the game reads nothing after it",
       WithBase("000=WEAP,117453824\r\n002=GUN,16777472\r\nCount=3\r\n"),
       "13: error: [Base] 001: missing: Count=3 makes the game read keys 000 to 002, and it "
       "gets nothing it can use here; the mission may crash, and it reads no entry after it\n"
       "  add the key 001 or set Count=1\n"
       "scen.ini: 1 error\n",
       1},
      {"no comma: no coordinate, and the game stops there; a second [Base]",
       WithBase("000=WEAP 117453824\r\nCount=1\r\n[Base]\r\n"),
       "11: error: [Base] 000: the value \"WEAP 117453824\" has no comma: the game gets no "
       "coordinate, and the mission may crash\n"
       "  write the value as CODE,COORDINATE\n"
       "scen.ini:13: warning: [Base]: another [Base] section: the game reads only the one "
       "on line 10\n"
       "  move its entries into the first one\n"
       "scen.ini: 1 error, 1 warning\n",
       1},
      {"an empty code", WithBase("000=,117453824\r\n001=GUN,16777472\r\nCount=2\r\n"),
       "11: error: [Base] 000: the code is empty: the game's reader takes the coordinate "
       "for the code and then finds no coordinate; the mission may crash, and it reads no "
       "entry after it\n"
       "  write the code before the comma\n"
       "scen.ini: 1 error\n",
       1},
      {"nothing after the comma", WithBase("000=WEAP,\r\nCount=1\r\n"),
       "11: error: [Base] 000: the value \"WEAP,\" has no coordinate after its comma: the "
       "mission may crash\n"
       "  write the value as CODE,COORDINATE\n"
       "scen.ini: 1 error\n",
       1},
      {"coordinates read as digits up to the first other character",
       WithBase("000=WEAP,117453824abc\r\n001=GUN,x1\r\nCount=2\r\n"),
       "11: warning: [Base] 000: the coordinate \"117453824abc\" is not a number as it "
       "stands: the game reads 117453824\n"
       "  write the coordinate as digits alone\n"
       "scen.ini:12: warning: [Base] 001: the coordinate \"x1\" is not a number as it stands: "
       "the game reads 0\n"
       "  write the coordinate as digits alone\n"
       "scen.ini: 2 warnings\n",
       1},
      {"a coordinate past 32 bits", WithBase("000=WEAP,4294967296\r\nCount=1\r\n"),
       "11: error: [Base] 000: the coordinate \"4294967296\" is too large for 32 bits: where "
       "the game puts the entry is undefined\n"
       "  write the coordinate of a cell from 0 to 4,095\n"
       "scen.ini: 1 error\n",
       1},
      {"a code with a blank or a tab after it is no code the game knows",
       WithBase("000=WEAP ,117453824\r\n001=GUN\t,16777472\r\nCount=2\r\n"),
       "11: warning: [Base] 000: the game does not know the code \"WEAP \": the computer "
       "player cannot build it, and it holds up the entry after it\n"
       "  write the code without blanks\n"
       "scen.ini:12: warning: [Base] 001: the game does not know the code \"GUN\\t\": the "
       "computer player cannot build it\n"
       "  write the code without blanks\n"
       "scen.ini: 2 warnings\n",
       1},
      {"a column past 63 runs into the row", WithBase("000=GUN,285230592\r\nCount=1\r\n"),
       "11: warning: [Base] 000: the column 70 is past the map's 64: it runs into the row, "
       "and the game takes cell 1094 [06,17]\n"
       "  write a column from 0 to 63\n"
       "scen.ini: 1 warning\n",
       1},
      {"a cell of 4,096 or more is off the map", WithBase("000=GUN,1073741824\r\nCount=1\r\n"),
       "11: error: [Base] 000: the coordinate 1073741824 puts the entry on cell 4096, off "
       "the map (its cells are 0 to 4,095): what the game does there is undefined\n"
       "  write the coordinate of a cell from 0 to 4,095\n"
       "scen.ini: 1 error\n",
       1},
      {"bits outside the row and column bytes, bit 0 or bit 16",
       WithBase("000=WEAP,117453952\r\n001=GUN,16842752\r\nCount=2\r\n"),
       "11: warning: [Base] 000: the coordinate 117453952 has bits outside the row and "
       "column bytes: no building stands on it, so the entry never counts as built, and it "
       "holds up the entry after it; probably meant for cell 500 [52,07]\n"
       "  the coordinate of cell 500 [52,07] is 117453824\n"
       "scen.ini:12: warning: [Base] 001: the coordinate 16842752 has bits outside the row "
       "and column bytes: no building stands on it, so the entry never counts as built; "
       "probably meant for cell 64 [00,01]\n"
       "  the coordinate of cell 64 [00,01] is 16777216\n"
       "scen.ini: 2 warnings\n",
       1},
      {"a cell number written in place of a coordinate",
       Basic +
           "[Structures]\r\n000=BadGuy,FACT,256,650,0,None\r\n"
           "001=BadGuy,GUN,256,2,0,None\r\n" +
           Triggers +
           "[Base]\r\n000=FACT,650\r\n"
           "001=GUN,512\r\nCount=2\r\n",
       "10: warning: [Base] 000: the coordinate 650 is the number of the cell the FACT of "
       "line 5 stands on, written in place of its coordinate: no building stands on 650, so "
       "the entry never counts as built, and it holds up the entry after it\n"
       "  the coordinate of cell 650 [10,10] is 167774720\n"
       "scen.ini: 1 warning\n",
       1},
      {"an unknown code and a wall hold up the entries after them",
       WithBase("000=TANK,16777472\r\n001=BRIK,0\r\n002=WEAP,117453824\r\nCount=3\r\n"),
       "11: warning: [Base] 000: the game does not know the code \"TANK\": the computer "
       "player cannot build it, and it holds up the 2 entries after it\n"
       "  write a structure code the game knows\n"
       "scen.ini:12: warning: [Base] 001: BRIK is a wall: the game turns walls into "
       "overlays, so the entry never counts as built, and it holds up the entry after it\n"
       "  take the entry out of [Base]\n"
       "scen.ini: 2 warnings\n",
       1},
      {"every wall holds up the entries after it",
       WithBase("000=CYCL,0\r\n001=BRIK,256\r\n002=BARB,512\r\n003=WOOD,768\r\n004=SBAG,1024\r\n"
                "005=WEAP,117453824\r\nCount=6\r\n"),
       "11: warning: [Base] 000: CYCL is a wall: the game turns walls into overlays, so the entry "
       "never counts as built, and it holds up the 5 entries after it\n"
       "  take the entry out of [Base]\n"
       "scen.ini:12: warning: [Base] 001: BRIK is a wall: the game turns walls into overlays, so "
       "the entry never counts as built, and it holds up the 4 entries after it\n"
       "  take the entry out of [Base]\n"
       "scen.ini:13: warning: [Base] 002: BARB is a wall: the game turns walls into overlays, so "
       "the entry never counts as built, and it holds up the 3 entries after it\n"
       "  take the entry out of [Base]\n"
       "scen.ini:14: warning: [Base] 003: WOOD is a wall: the game turns walls into overlays, so "
       "the entry never counts as built, and it holds up the 2 entries after it\n"
       "  take the entry out of [Base]\n"
       "scen.ini:15: warning: [Base] 004: SBAG is a wall: the game turns walls into overlays, so "
       "the entry never counts as built, and it holds up the entry after it\n"
       "  take the entry out of [Base]\n"
       "scen.ini: 5 warnings\n",
       1},
      {"a wall on a cell another entry uses",
       WithBase("000=SBAG,117453824\r\n001=WEAP,117453824\r\nCount=2\r\n"),
       "11: warning: [Base] 000: SBAG is a wall: the game turns walls into overlays, so the entry "
       "never counts as built, and it holds up the entry after it\n"
       "  take the entry out of [Base]\n"
       "scen.ini:12: warning: [Base] 001: on the same cell [52,07] as 000 (line 11)\n"
       "  take one of the two out\n"
       "scen.ini: 2 warnings\n",
       1},
      {"Count=+1 is a count", WithBase("000=WEAP,117453824\r\nCount=+1\r\n"),
       " no problems found\n", 0},
      {"codes in any case, civilian buildings V01 to V37, the base's side",
       WithBase("000=FACT,318771712\r\n001=weap,117453824\r\n002=V37,0\r\n003=V38,256\r\n"
                "Count=4\r\n"),
       "11: warning: [Base] 000: the FACT standing here at the start (line 5) is GoodGuy's: "
       "BadGuy, the base's side, will rebuild it as its own\n"
       "  take the entry out, or give the structure to BadGuy\n"
       "scen.ini:14: warning: [Base] 003: the game does not know the code \"V38\": the "
       "computer player cannot build it\n"
       "  write a structure code the game knows\n"
       "scen.ini: 2 warnings\n",
       1},
      {"one cell twice, a key twice, keys the game never reads, a second [Base]",
       WithBase("000=WEAP,117453824\r\n001=GUN,117453824\r\n001=GUN,16777472\r\n7=GUN,0\r\n"
                "005=GUN,0\r\nCount=2\r\n[Base]\r\nCount=0\r\n"),
       "12: warning: [Base] 001: on the same cell [52,07] as 000 (line 11)\n"
       "  take one of the two out\n"
       "scen.ini:13: warning: [Base] 001: the key appears again: the game reads only line "
       "12\n"
       "  give the entry the next free key\n"
       "scen.ini:14: warning: [Base] 7: not a three-digit number: the game never reads this "
       "key\n"
       "  write the key as three digits, from 000 on\n"
       "scen.ini:15: warning: [Base] 005: beyond Count=2 (keys 000 to 001): the game "
       "ignores it\n"
       "  delete the line, or give it a key below Count\n"
       "scen.ini:17: warning: [Base]: another [Base] section: the game reads only the one "
       "on line 10\n"
       "  move its entries into the first one\n"
       "scen.ini: 5 warnings\n",
       1},
      {"Count=0 reads no key", WithBase("000=WEAP,117453824\r\nCount=0\r\n"),
       "11: warning: [Base] 000: beyond Count=0 (the game reads no key): the game ignores "
       "it\n"
       "  set Count=1\n"
       "scen.ini: 1 warning\n",
       1},
      {"the player with a blank after it",
       "[Basic]\r\nPlayer=GoodGuy \r\n" + Structures + Triggers +
           "[Base]\r\n"
           "000=WEAP,117453824\r\nCount=1\r\n",
       "2: warning: [Basic] Player: the game's player is \"GoodGuy\"; Fortix's list is made "
       "for \"GoodGuy \" (line 2): the list shows the wrong side's structures\n"
       "  write the side without blanks around it\n"
       "scen.ini: 1 warning\n",
       1},
      {"Fortix's player is the last line anywhere with \"Player=\", a comment too",
       Basic + Structures + "; Player=BadGuy once\r\n[Terrain]\r\n",
       "3: warning: [Basic] Player: the game's player is \"GoodGuy\"; Fortix's list is made for "
       "\"BadGuy once\" (line 8): the list shows the wrong side's structures\n"
       "  write \"Player=\" only in the Player line of [Basic]\n"
       "scen.ini: no [Base] section; 1 warning\n",
       1},
      {"a byte-order mark hides [Basic] from the game",
       "\xEF\xBB\xBF[Basic]\r\nPlayer=BadGuy\r\n" + Structures + "[Terrain]\r\n",
       "2: warning: [Basic] Player: the game's player is \"GoodGuy\": it finds no [Basic] "
       "section; Fortix's list is made for \"BadGuy\" (line 2): the list shows the wrong "
       "side's structures\n"
       "  save the file without the byte-order mark at its start\n"
       "scen.ini: no [Base] section; 1 warning\n",
       1},
      {"the player's key in another case",
       "[Basic]\r\nplayer=BadGuy\r\n" + Structures + "[Terrain]\r\n",
       "2: warning: [Basic] Player: the game's player is \"GoodGuy\": it does not take "
       "\"player\" on line 2; Fortix finds no \"Player=\" line: the list shows the wrong side's "
       "structures\n"
       "  write the key as Player\n"
       "scen.ini: no [Base] section; 1 warning\n",
       1},
      {"a blank before the player's key",
       "[Basic]\r\n Player=BadGuy\r\n" + Structures + "[Terrain]\r\n",
       "2: warning: [Basic] Player: the game's player is \"GoodGuy\": it does not take "
       "\"Player\" on line 2; Fortix's list is made for \"BadGuy\" (line 2): the list shows the "
       "wrong side's structures\n"
       "  write the key at the start of the line\n"
       "scen.ini: no [Base] section; 1 warning\n",
       1},
      {"an empty player is GoodGuy", "[Basic]\r\nPlayer=\r\n" + Structures + "[Terrain]\r\n",
       "2: warning: [Basic] Player: the game's player is \"GoodGuy\": the value of line 2 is "
       "empty; Fortix's list is made for \"\" (line 2): the list shows the wrong side's "
       "structures\n"
       "  write the player's side after \"Player=\"\n"
       "scen.ini: no [Base] section; 1 warning\n",
       1},
      {"a player that is not a side crashes the mission",
       "[Basic]\r\nPlayer=Nod\r\n" + Structures + "[Terrain]\r\n",
       "2: error: [Basic] Player: the game's player \"Nod\" is none of the ten sides: the "
       "mission crashes\n"
       "  write one of GoodGuy, BadGuy, Neutral, Special, Multi1 to Multi6\n"
       "scen.ini: no [Base] section; 1 error\n",
       1},
      {"no [Structures] at all", Basic + Triggers + "[Base]\r\nCount=0\r\n",
       "1: error: [Structures]: the game finds no [Structures] section: its structure "
       "reader reads memory it never filled, and the mission may crash\n"
       "  add a [Structures] section\n"
       "scen.ini: 1 error\n",
       1},
      {"a [Structures] key twice, a blank before one, an empty one",
       Basic + Structures +
           "002=BadGuy,GUN,256,66,64,None\r\n"
           " 003=BadGuy,GUN,256,67,64,None\r\n=BadGuy,GUN,256,68,64,None\r\n"
           "004=BadGuy,GUN,256,69,64,None\r\n",
       "8: error: [Structures] 002: the game reads line 7 for this key: this structure is "
       "never created, and the one of line 7 twice\n"
       "  give this structure a key of its own\n"
       "scen.ini:9: error: [Structures] 003: a blank before the key: the game lists \"003\" "
       "but finds no line that begins with it, so this structure is never created\n"
       "  write the key at the start of the line\n"
       "scen.ini:10: error: [Structures]: an empty key ends the game's list of [Structures] "
       "keys: it creates no structure from this line on\n"
       "  give the line a key\n"
       "scen.ini: no [Base] section; 3 errors\n",
       1},
      {"a [Structures] line with fewer than six fields, and one without a CR",
       Basic + Structures + "003=BadGuy,GUN,256,67\r\n004=BadGuy,GUN,256,69,64,None",
       "8: error: [Structures] 003: the value has 4 of its six fields: the mission crashes\n"
       "  write all six fields after the \"=\"\n"
       "scen.ini:9: error: [Structures] 004: no CR ends the value: the game's structure "
       "reader works on a value it never filled, and the mission may crash\n"
       "  end the line with CR LF\n"
       "scen.ini: no [Base] section; 2 errors\n",
       1},
      {"structure lines the game creates nothing from",
       Basic + Structures +
           "003=Renegade,GUN,256,66,64,None\r\n"
           "004= BadGuy,PROC,256,70,0,None\r\n005=BadGuy,SILO ,256,80,0,None\r\n"
           "BadGuy,HQ,256,90\r\n006=badguy,v05,256,110,0,None\r\n"
           "007=BadGuy ,NUKE,256,120,0,None\r\n; a comment\r\n\r\n",
       "8: warning: [Structures] 003: the game does not create this structure: \"Renegade\" "
       "is not a side; Fortix lists it all the same\n"
       "  write one of GoodGuy, BadGuy, Neutral, Special, Multi1 to Multi6\n"
       "scen.ini:10: warning: [Structures] 005: the game does not create this structure: "
       "blanks around the code \"SILO \"; Fortix lists it all the same\n"
       "  write the code without blanks\n"
       "scen.ini:11: warning: [Structures]: no \"=\": the game creates nothing from this "
       "line; Fortix lists it all the same\n"
       "  write the line as KEY=VALUE\n"
       "scen.ini:13: warning: [Structures] 007: the game does not create this structure: "
       "blanks around the owner \"BadGuy \"; Fortix lists it all the same\n"
       "  write the owner without blanks\n"
       "scen.ini: no [Base] section; 4 warnings\n",
       1},
      {"no Production trigger for the base's side: it is never rebuilt",
       Basic + Structures +
           "[Triggers]\r\nwin=Time,Win,9,GoodGuy,None,0\r\n"
           "build=Time,Production,1,GoodGuy,None,0\r\n[Base]\r\n000=WEAP,117453824\r\nCount=1\r\n",
       "8: warning: [Triggers]: no trigger with the action Production names BadGuy, the "
       "base's side: its production never starts, so the base is never rebuilt\n"
       "  add a [Triggers] line whose action is Production and whose house is BadGuy\n"
       "scen.ini: 1 warning\n",
       1},
      {"no [Triggers] at all", Basic + Structures + "[Base]\r\n000=WEAP,117453824\r\nCount=1\r\n",
       "8: warning: [Triggers]: no trigger with the action Production names BadGuy, the "
       "base's side: its production never starts, so the base is never rebuilt\n"
       "  add a [Triggers] line whose action is Production and whose house is BadGuy\n"
       "scen.ini: 1 warning\n",
       1},
      {"Production and the house in any case",
       Basic + Structures +
           "[Triggers]\r\nbuild=Time,PRODUCTION,1,badguy,None,0\r\n[Base]\r\n"
           "000=WEAP,117453824\r\nCount=1\r\n",
       " no problems found\n", 0},
      {"a [Base] without entries needs no Production trigger",
       Basic + Structures + "[Base]\r\nCount=0\r\n", " no problems found\n", 0},
      {"the file's own bytes reach the terminal with their controls escaped",
       WithBase("000=WEAP\x1b]0;owned\x07 1\r\nCount=1\r\n"),
       "11: error: [Base] 000: the value \"WEAP\\e]0;owned\\x07 1\" has no comma: the game gets "
       "no coordinate, and the mission may crash\n"
       "  write the value as CODE,COORDINATE\n"
       "scen.ini: 1 error\n",
       1},
      // Two three-digit keys: 131,067 - 2 * 4 = 131,059 bytes of text leave room for both.
      {"the [Structures] keys just fit after the text", OfSize(TwoStructures(), 131059),
       " no [Base] section: nothing to check\n", 0},
      {"one byte more and the second key is lost", OfSize(TwoStructures(), 131060),
       "6: error: [Structures] 001: no room for this key: after the game's 131,060 bytes of text "
       "its 131,072-byte buffer holds 1 of the 2 [Structures] keys, so this structure is never "
       "created\n"
       "  cut 1 byte to have all 2 structures read\n"
       "scen.ini: no [Base] section; 1 error\n",
       1},
      {"a NUL ends the game's text",
       Basic + Structures + Triggers + std::string(1, '\0') + "[Base]\r\nCount=0\r\n",
       "10: error: a NUL byte ends the text the game reads: it sees nothing after it (lines 10 "
       "to 11)\n"
       "  delete the NUL byte\n"
       "scen.ini: no [Base] section; 1 error\n",
       1},
  };
  // The array becomes a plain pointer in the call, so its length goes along. Taken from the array
  // itself, it follows when a case is added.
  ExpectReports(cases, std::size(cases));
}

// The key list after a text of T bytes holds floor((131,067 - T) / 4) three-digit keys, never
// fewer than 0; from T = 131,069 on it runs past the buffer.
TEST(Check, TheSizeRuleAtItsBoundaries) {
  const std::string head = FortyStructures();
  // A format string: %s stands for the size of the text, already written with its comma. It serves
  // the sizes at which not one key fits, so the finding is about key 000 and the 39 after it.
  const std::string lost =
      "error: [Structures] 000: no room for this key: after the game's %s bytes of text its "
      "131,072-byte buffer holds 0 of the 40 [Structures] keys, so this structure and the 39 "
      "after it are never created\n";
  auto noneRead = [&](const char* bytes, const char* cut) {
    char text[512];
    std::snprintf(text, sizeof text, lost.c_str(), bytes);
    return "5: " + std::string(text) + "  cut " + cut +
           " bytes to have all 40 structures read\nscen.ini: no [Base] section; 1 error\n";
  };
  const std::string overrun =
      "4: error: [Structures]: after the game's 131,069 bytes of text its 131,072-byte buffer "
      "has no room for the list of keys: the structure reader goes past its end, and the "
      "mission may crash\n"
      "  cut 162 bytes to have all 40 structures read\n"
      "scen.ini: no [Base] section; 1 error\n";
  // The sizes stand on both sides of each change in the rule. 130,908 bytes leave 159, enough for
  // 39 keys; 131,040 leave 27, enough for 6. At 131,067 and 131,068 no key fits but the list still
  // ends inside the buffer, and at 131,069 it does not. The last case adds 17 bytes behind the
  // 131,071 the game reads: 131,088 in all, and 131,088 - 130,907 = 181 to cut.
  const Case cases[] = {
      {"130,907 bytes: all 40 read", OfSize(head, 130907), " no [Base] section: nothing to check\n",
       0},
      {"130,908 bytes: 39 read", OfSize(head, 130908),
       "44: error: [Structures] 039: no room for this key: after the game's 130,908 bytes of text "
       "its 131,072-byte buffer holds 39 of the 40 [Structures] keys, so this structure is never "
       "created\n"
       "  cut 1 byte to have all 40 structures read\n"
       "scen.ini: no [Base] section; 1 error\n",
       1},
      {"131,040 bytes: 6 read; the fewest lines of [Overlay] that would do",
       OfSize(head, 131040, "[Overlay]"),
       "11: error: [Structures] 006: no room for this key: after the game's 131,040 bytes of text "
       "its 131,072-byte buffer holds 6 of the 40 [Structures] keys, so this structure and the 33 "
       "after it are never created\n"
       "  cut 133 bytes (or 8 lines of [Overlay]) to have all 40 structures read\n"
       "scen.ini: no [Base] section; 1 error\n",
       1},
      {"131,067 bytes: none read", OfSize(head, 131067), noneRead("131,067", "160"), 1},
      {"131,068 bytes: none read, and the list still ends in the buffer", OfSize(head, 131068),
       noneRead("131,068", "161"), 1},
      {"131,069 bytes: the list runs past the buffer", OfSize(head, 131069), overrun, 1},
      {"131,071 bytes and one more line: the game does not see the line",
       OfSize(head, 131071) + "[Base]\r\nCount=0\r\n",
       "8766: error: the file has 131,088 bytes and the game reads the first 131,071: it sees "
       "nothing from here on (lines 8766 to 8767), the [Base] section on line 8766 among them; no "
       "room is left for its list of [Structures] keys either, so its structure reader goes past "
       "its buffer and the mission may crash\n"
       "  cut 181 bytes to have all 40 structures read\n"
       "scen.ini: no [Base] section; 1 error\n",
       1},
  };
  ExpectReports(cases, std::size(cases));
}
// Four files near or past the limit of 131,071 bytes that the game reads. They differ in what lies
// beyond it: nothing, the [Base] section, a NUL, or [Structures] and [Base] both. With three
// structures the longest text read whole is 131,067 - 12 = 131,055 bytes, and the amounts to cut
// are counted from there.
TEST(Check, TheGameReadsNoMoreThanItsBuffer) {
  TempDir dir;
  const std::string head = WithBase("000=WEAP,117453824\r\nCount=1\r\n");
  // The triggers and the [Base] section alone. The cut works because WithBase puts Basic and
  // Structures first, in this order; if WithBase changed, over.ini would get the wrong tail.
  const std::string afterStructures = head.substr(Basic.size() + Structures.size());
  // Just at the limit: the text is still read whole, so the [Base] section is found and the total
  // does not say it is missing. What fails is the room for the key list. 131,071 - 131,055 = 16
  // bytes to cut.
  WriteFile(dir.File("fits.ini"), OfSize(head, 131071));
  // Past the text limit the [Base] section is lost too.
  WriteFile(dir.File("over.ini"), OfSize(Basic + Structures, 131071) + afterStructures);
  // A NUL past the limit changes nothing: the game has stopped reading before it.
  WriteFile(dir.File("zero.ini"), OfSize(Basic + Structures, 131060) + ";" + std::string(20, 'y') +
                                      std::string(1, '\0') + "\r\n");
  // Structures past the limit are none for the game.
  WriteFile(dir.File("late.ini"), OfSize(Basic, 131071) + head.substr(Basic.size()));
  // One run for the four files, so the test also covers that each starts afresh: that [Base] was
  // seen in fits.ini must not leak into the reports on the others.
  auto run = RunFortix(dir.Path(), {"--check", "fits.ini", "over.ini", "zero.ini", "late.ini"}, "");
  // The files can be read and have findings, which gives 1; a higher number would mean that one
  // could not be opened or read.
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  // The second half of the message about the lost lines, the same for the three files that go past
  // the limit. fits.ini has its own wording, since nothing of it is lost.
  const std::string overrun =
      "; no room is left for its list of [Structures] keys either, so its structure reader goes "
      "past its buffer and the mission may crash\n";
  // The files come in the order they were named, with a summary at the end. For zero.ini the
  // filler reaches 131,060 bytes, so the NUL is at offset 131,081, beyond the limit: the report
  // speaks of the size and not of a NUL. late.ini has two errors, the lost lines and the missing
  // [Structures], and both name the same 131,270 - 131,055 = 215 bytes to cut.
  EXPECT_EQ(Report(run),
            "fits.ini:4: error: [Structures]: after the game's 131,071 bytes of text its "
            "131,072-byte buffer has no room for the list of keys: the structure reader goes past "
            "its end, and the mission may crash\n"
            "  cut 16 bytes to have all 3 structures read\n"
            "fits.ini: 1 error\n"
            "over.ini:8809: error: the file has 131,159 bytes and the game reads the first "
            "131,071: it sees nothing from here on (lines 8809 to 8813), the [Base] section on "
            "line 8811 among them" +
                overrun +
                "  cut 104 bytes to have all 3 structures read\n"
                "over.ini: no [Base] section; 1 error\n"
                "zero.ini:8809: error: the file has 131,084 bytes and the game reads the first "
                "131,071: it sees nothing from here on (line 8809)" +
                overrun +
                "  cut 29 bytes to have all 3 structures read\n"
                "zero.ini: no [Base] section; 1 error\n"
                "late.ini:8813: error: the file has 131,270 bytes and the game reads the first "
                "131,071: it sees nothing from here on (lines 8813 to 8821), the [Structures] "
                "section on line 8813 and the [Base] section on line 8819 among them" +
                overrun +
                "  cut 215 bytes to have all 3 structures read\n"
                "late.ini:8813: error: [Structures]: the game finds no [Structures] section in "
                "what it reads (Fortix's is on line 8813): its structure reader reads memory it "
                "never filled, and the mission may crash\n"
                "  cut 215 bytes to have all 3 structures read\n"
                "late.ini: no [Base] section; 2 errors\n"
                "4 files checked: 0 clean, 4 with problems\n");
}

TEST(Check, VerboseListsTheEntriesInRebuildOrderUpToACrash) {
  TempDir dir;
  // The entries bring out different states in the listing. 000 stands at the start. 001 is a PROC
  // on the cell where the first structure, a FACT, stands, and a building with another code does
  // not count as there. 002 has an unknown code, 003 stands but comes after 002, and 004 is a
  // wall. 005 is missing, so 006 is not read: it shares its cell with 003 and yet gives no
  // finding.
  WriteFile(
      dir.File("scen.ini"),
      WithBase("000=WEAP,117453824\r\n001=PROC,318771712\r\n002=XXXX,0\r\n003=GUN,16777472\r\n"
               "004=SBAG,256\r\n006=GUN,16777472\r\nCount=7\r\n"));
  // --verbose comes before --check here and after it in the test of the mistyped Count, so both
  // orders are covered.
  auto run = RunFortix(dir.Path(), {"--verbose", "--check", "scen.ini"}, "");
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  // The findings come first, then the listing, then the totals. How many entries one holds up is
  // counted from Count, not from the lines present: with Count=7, 002 has 4 after it and 004 has
  // 2, the missing 005 among them. 004 waits on 002 and not on 003, because 003 already stands.
  EXPECT_EQ(Report(run),
            "scen.ini:13: warning: [Base] 002: the game does not know the code \"XXXX\": the "
            "computer player cannot build it, and it holds up the 4 entries after it\n"
            "  write a structure code the game knows\n"
            "scen.ini:15: warning: [Base] 004: SBAG is a wall: the game turns walls into overlays, "
            "so the entry never counts as built, and it holds up the 2 entries after it\n"
            "  take the entry out of [Base]\n"
            "scen.ini:17: error: [Base] 005: missing: Count=7 makes the game read keys 000 to "
            "006, and it gets nothing it can use here; the mission may crash, and it reads no "
            "entry after it\n"
            "  add the key 005 or set Count=5\n"
            "scen.ini: [Base] in rebuild order, 7 entries:\n"
            "  000  WEAP  Weapons Factory                 [52,07]   stands there at the start, "
            "BadGuy's (line 6)\n"
            "  001  PROC  Refinery                        [18,19]   not there at the start: built "
            "when production starts\n"
            "  002  XXXX  (unknown to the game)           [00,00]   not there at the start, and "
            "the game cannot build it\n"
            "  003  GUN   Gun Turret                      [01,01]   stands there at the start, "
            "BadGuy's (line 7); waits on 002\n"
            "  004  SBAG  Sandbag wall                    [01,00]   not there at the start: built "
            "when production starts; never counts as built; waits on 002\n"
            "  005  missing: the mission may crash here\n"
            "scen.ini: 1 error, 2 warnings\n");
}

// What a check must leave as it was: the names in the folder, and each file's bytes, size,
// mode and times, the folder's own included.
struct Snapshot {
  std::vector<std::string> Names;
  // Keyed by file name, as is Status, so two snapshots compare file by file.
  std::map<std::string, std::string> Bytes;
  // Holds one entry more than Bytes: the folder itself, under ".". Its times change when a name is
  // added or removed, so a temporary file made and deleted again shows up even though Names is the
  // same before and after.
  std::map<std::string, std::vector<long long>> Status;
  // Compares the three members in turn. A member added later is compared too, without a change
  // here.
  bool operator==(const Snapshot&) const = default;
};
// What identifies a file and its last change, as plain numbers that can be compared. The access
// time is left out because reading a file may move it, and both the check and Take read the files.
std::vector<long long> StatusOf(const std::string& path) {
  // Zeroed first, so that after a failed stat, which is reported but does not end the test, the
  // values are zeros and not leftovers.
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // The inode number tells a file apart from a copy renamed over it with the same bytes. The
  // change time is there because a program can set the modification time back, while the system
  // moves the change time on when it does.
  return {static_cast<long long>(st.st_ino),
          static_cast<long long>(st.st_mode),
          static_cast<long long>(st.st_size),
          static_cast<long long>(st.st_mtim.tv_sec),
          st.st_mtim.tv_nsec,
          static_cast<long long>(st.st_ctim.tv_sec),
          st.st_ctim.tv_nsec};
}
// Lists the names first and then goes through that list, so the three members speak of the same
// files. It just reads, and what reading may change is not recorded, so taking a snapshot does not
// spoil a later comparison.
Snapshot Take(const TempDir& dir) {
  Snapshot s;
  s.Names = dir.List();
  s.Status["."] = StatusOf(dir.Path());
  for (const std::string& name : s.Names) {
    s.Bytes[name] = ReadFile(dir.File(name));
    s.Status[name] = StatusOf(dir.File(name));
  }
  return s;
}

// Two clean files, one with a warning, one with an error and a missing one are checked together,
// then by wildcard, then in pairs. The folder is compared with its first state twice.
TEST(Check, ACampaignFolderIsCheckedWholeAndLeftUntouched) {
  TempDir dir;
  WriteFile(dir.File("01-clean.ini"), WithBase("000=WEAP,117453824\r\nCount=1\r\n"));
  WriteFile(dir.File("02-nobase.ini"), Basic + Structures);
  WriteFile(dir.File("03-warning.ini"),
            WithBase("000=WEAP,117453824\r\n001=GUN,16777472\r\nCount=1\r\n"));
  WriteFile(dir.File("04-error.ini"), WithBase("000=WEAP\r\nCount=1\r\n"));
  // A backup with the name a rewrite of 04-error.ini would use. It must keep its bytes, and being
  // no .ini file it must not be counted among the wildcard's matches below.
  WriteFile(dir.File("04-error.bak"), "an older backup");
  // A check needs no right to write, so a read-only file must come out as clean as another. The
  // mode is set before the snapshot, since chmod moves the file's change time.
  ASSERT_EQ(::chmod(dir.File("01-clean.ini").c_str(), 0444), 0);
  // Taken once the folder is complete: a file written or a mode set after this line would look
  // like the program's doing.
  const Snapshot before = Take(dir);

  // A missing one among them: reported with its error number, and the rest still checked.
  auto run = RunFortix(
      dir.Path(),
      {"--check", "01-clean.ini", "02-nobase", "missing.ini", "03-warning.ini", "04-error.ini"},
      "");
  // The missing file's error number, 2, stands above the 1 for findings, although files with
  // findings come after it.
  EXPECT_EQ(run.ExitCode, 2);
  // The summary counts five files, but the missing one has no line here: its message goes to
  // stderr. A file without a [Base] section counts as clean, and one with just a warning as one
  // with problems. In 03-warning.ini Count=1 covers key 000 alone, so 001 is beyond it, and the
  // advice is to raise Count to 2.
  EXPECT_EQ(Report(run),
            "01-clean.ini: no problems found\n"
            "02-nobase.ini: no [Base] section: nothing to check\n"
            "03-warning.ini:12: warning: [Base] 001: beyond Count=1 (keys 000 to 000): the game "
            "ignores it\n"
            "  set Count=2\n"
            "03-warning.ini: 1 warning\n"
            "04-error.ini:11: error: [Base] 000: the value \"WEAP\" has no comma: the game gets no "
            "coordinate, and the mission may crash\n"
            "  write the value as CODE,COORDINATE\n"
            "04-error.ini: 1 error\n"
            "5 files checked: 2 clean, 2 with problems, 1 not readable\n");
  // Looks for the part of the message that names the error and the file, not for the whole of
  // stderr. The number in the text is the same as the exit code.
  EXPECT_NE(run.Err.find("run-time error 2 (file not found) while opening missing.ini"),
            std::string::npos)
      << run.Err;
  // EXPECT_TRUE around the comparison tells that something differs, not what. To find out, compare
  // Names, Bytes and Status one by one.
  EXPECT_TRUE(before == Take(dir)) << "a file or the folder changed";

  // Windows' shells leave wildcards to the program; a POSIX shell has expanded them before, and
  // a name that still holds one means itself.
  auto wild = RunFortix(dir.Path(), {"--check", "0?-*"}, "");
  // The two builds get the same argument and must treat it differently, so the expectations split
  // here. RunFortix passes the pattern on as it stands, with no shell between to expand it.
  if (testing_support::TestingWindowsBuild()) {
    EXPECT_EQ(wild.ExitCode, 1) << wild.Err;
    const std::string all = Report(run);
    // The pattern matches the four .ini files whose names begin with 0, so the report must be the
    // earlier one with another summary: what stands before "5 files" is kept and the new last line
    // added. This also fixes the order of the matches, which has to be that of the names.
    EXPECT_EQ(Report(wild),
              all.substr(0, all.rfind("5 files")) + "4 files checked: 2 clean, 2 with problems\n");
  } else {
    // Here the pattern is taken as a plain file name and ".ini" is added to it. No such file
    // exists, so the run ends with 2, file not found, as for a misspelt name.
    EXPECT_EQ(wild.ExitCode, 2);
    // Nothing on stdout, not even a summary, when the single file named cannot be opened.
    EXPECT_EQ(wild.Out, "");
    EXPECT_NE(wild.Err.find("while opening 0?-*.ini"), std::string::npos) << wild.Err;
  }

  // Without the missing one, problems give 1; clean files alone give 0.
  EXPECT_EQ(RunFortix(dir.Path(), {"--check", "01-clean.ini", "04-error.ini"}, "").ExitCode, 1);
  // The clean file and the one without a [Base] section together give 0. One is named with its
  // extension and one without.
  EXPECT_EQ(RunFortix(dir.Path(), {"--check", "01-clean", "02-nobase.ini"}, "").ExitCode, 0);
  // Compared again because three more runs have read the folder since the first comparison;
  // `before` is still the state from before the first run.
  EXPECT_TRUE(before == Take(dir)) << "a file or the folder changed";
}

// The game stops at the first key it does not find, however large Count is.
TEST(Check, AMistypedCountStopsAtTheFirstMissingKey) {
  TempDir dir;
  WriteFile(dir.File("scen.ini"), WithBase("000=WEAP,117453824\r\n001=GUN,16777472\r\n500=GUN,0\r\n"
                                           "Count=2000000000\r\n"));
  // --verbose matters here: the listing is where work could grow with Count. It has to stop at the
  // missing key and not go through two billion entries.
  auto run = RunFortix(dir.Path(), {"--check", "--verbose", "scen.ini"}, "");
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  // The heading repeats the Count of the file, while the listing below it has three lines: two
  // entries and the missing key. The advice, Count=2, is the number of entries before the gap, not
  // the number of entry lines in the section, which is three.
  EXPECT_EQ(Report(run),
            "scen.ini:14: error: [Base] 002: missing: Count=2000000000 makes the game read keys "
            "000 to 1999999999, and it gets nothing it can use here; the mission may crash, and "
            "it reads no entry after it\n"
            "  add the key 002 or set Count=2\n"
            "scen.ini: [Base] in rebuild order, 2000000000 entries:\n"
            "  000  WEAP  Weapons Factory                 [52,07]   stands there at the start, "
            "BadGuy's (line 6)\n"
            "  001  GUN   Gun Turret                      [01,01]   stands there at the start, "
            "BadGuy's (line 7)\n"
            "  002  missing: the mission may crash here\n"
            "scen.ini: 1 error\n");
}

TEST(Check, TheCommandLine) {
  TempDir dir;
  // A file whose name without the extension is an option of the program, so that a name taken for
  // an option would show in the result.
  WriteFile(dir.File("--verbose.ini"), WithBase("000=WEAP,117453824\r\nCount=1\r\n"));
  // "--" ends the options.
  auto named = RunFortix(dir.Path(), {"--check", "--", "--verbose.ini"}, "");
  EXPECT_EQ(named.ExitCode, 0) << named.Err;
  // The file was checked and reported under its full name, with no listing of entries: after "--"
  // the argument did not switch --verbose on.
  EXPECT_EQ(Report(named), "--verbose.ini: no problems found\n");
  // Options but no file to check. This is a wrong call and not an empty success: exit code 1, the
  // usage line on stderr and nothing on stdout.
  auto none = RunFortix(dir.Path(), {"--check", "--verbose"}, "");
  EXPECT_EQ(none.ExitCode, 1);
  EXPECT_EQ(none.Out, "");
  EXPECT_EQ(none.Err, "Usage: fortix --check [--verbose] <ini-file>...\n");
  // Neither run made a file, the one with the wrong call included.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"--verbose.ini"});
}

// Accepted as found, 40 structures and no [Base] come back with the banner and an empty
// section: 19 bytes of section, and the banner's. The banner stays out where it would cost the
// game structures; the line before the list and the lines after Enter say what the game reads,
// with the same count.
TEST(Check, EnterSaysWhatTheGameReadsOfTheRewrite) {
  // The bytes WriteBody adds to a file without a [Base] section when no row is marked: "[Base]"
  // with its line end 8, "Count=0" with its line end 9, and the empty line after the section 2.
  const std::int64_t section = 19;
  // The five banner lines with their line ends: the two bare marks at 5 each, then 67, 48, and 34
  // plus the address. 48 holds for a count of one digit, here 0. 67 depends on the length of the
  // version text, so a longer or shorter FORTIX_VERSION changes this number, and the steps below
  // move with it.
  const std::int64_t banner = 5 + 67 + 48 + 34 + std::strlen(FORTIX_HOMEPAGE) + 5;
  const std::string head = FortyStructures();
  // One file size and what a run that accepts the list at once must say and write. Size is that of
  // the file before the run; Banner tells whether the written file begins with the banner.
  struct Step {
    const char* Name;
    std::int64_t Size;
    bool Banner;
    // BeforeList is what stands between the last line of the search and the list, AfterEnter what
    // stands between the message of success and the one about the backup. An empty text means that
    // those lines follow each other directly.
    std::string BeforeList, AfterEnter;  // the lines, "" for none
  };
  // Used by the two steps whose rewrite is past the buffer even without the banner.
  const std::string rewriteCut =
      "If written, the game reads only 131,071 bytes of it and may crash.\n";
  // Most sizes are worked back from the size of the rewrite: 130,907 - section - banner gives a
  // rewrite that just fits with its banner, and one byte more leaves it out. Where the text is
  // past the buffer either way, leaving the banner out would win nothing, so it stays. "As it is"
  // speaks of the file before the run: 131,067 - 19 = 131,048 bytes leave 19 for keys, room for 4.
  const Step steps[] = {
      {"read whole, with the banner", 130907 - section - banner, true, "", ""},
      {"read whole without the banner, 39 with it", 130908 - section - banner, false, "",
       "The banner is left out: with it the game would read 39 of the 40 structures.\n"},
      {"read whole without the banner, cut with it", 130907 - section, false, "",
       "The banner is left out: with it the game would have no room for structures.\n"},
      {"39 read without the banner", 130908 - section, false,
       "If written, 130,908 bytes leave the game room for 39 of the 40 structures.\n",
       "The banner is left out: with it the game would have no room for structures.\n"
       "130,908 bytes leave the game room for 39 of the 40 structures.\n"
       "To have all 40 structures read, cut 1 byte.\n"},
      {"none read without the banner", 131067 - section, false,
       "As it is, 131,048 bytes leave the game room for 4 of the 40 structures.\n"
       "If written, 131,067 bytes leave the game room for 0 of the 40 structures.\n",
       "The banner is left out: with it the game would have no room for structures.\n"
       "131,067 bytes leave the game room for 0 of the 40 structures.\n"
       "To have all 40 structures read, cut 160 bytes.\n"},
      {"none read without the banner, the list still in the buffer", 131068 - section, false,
       "As it is, 131,049 bytes leave the game room for 4 of the 40 structures.\n"
       "If written, 131,068 bytes leave the game room for 0 of the 40 structures.\n",
       "The banner is left out: with it the game would have no room for structures.\n"
       "131,068 bytes leave the game room for 0 of the 40 structures.\n"
       "To have all 40 structures read, cut 161 bytes.\n"},
      {"past the buffer either way: the banner stays", 131069 - section, true,
       "As it is, 131,050 bytes leave the game room for 4 of the 40 structures.\n" + rewriteCut,
       "The game reads only 131,071 of " + Commas(131069 + banner) +
           " bytes and may crash.\n"
           "To have all 40 structures read, cut " +
           std::to_string(131069 + banner - 130907) + " bytes.\n"},
      {"as it is, already past the buffer", 131071, true,
       "As it is, 131,071 bytes leave the game no room for structures: it may crash.\n" +
           rewriteCut,
       "The game reads only 131,071 of " + Commas(131071 + section + banner) +
           " bytes and may crash.\n"
           "To have all 40 structures read, cut " +
           std::to_string(131071 + section + banner - 130907) + " bytes.\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    TempDir dir;
    const std::string scenario = OfSize(head, static_cast<std::size_t>(step.Size));
    WriteFile(dir.File("scen.ini"), scenario);
    // The one key pressed is Enter, so the list is accepted with the marks as found. These files
    // have no [Base] section, so no row is marked and the new section is empty.
    auto run = RunFortix(dir.Path(), {"scen.ini"}, "\r");
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // The neighbouring lines are part of the text searched for, so a line too many fails as surely
    // as a missing one. With an empty BeforeList, "Updating...." has to come right after the line
    // about the owner.
    EXPECT_NE(run.Out.find("not owned by GOODGUY\n" + step.BeforeList + "Updating....\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("Changes have been written to the ini-file.\n" + step.AfterEnter +
                           "A backup can be found as a .BAK file\n"),
              std::string::npos)
        << run.Out;
    const std::string written = ReadFile(dir.File("scen.ini"));
    // rfind from position 0 can match just at the start, so this asks whether the file begins with
    // the banner's first line; the same mark further down would not count.
    EXPECT_EQ(written.rfind("; !\r\n", 0) == 0, step.Banner);
    // Ties the two constants above to the bytes really written. If the banner or the section
    // changes its length, this fails, and the step sizes have to be worked out anew.
    EXPECT_EQ(static_cast<std::int64_t>(written.size()),
              step.Size + section + (step.Banner ? banner : 0));
    // The backup holds the scenario byte for byte as it was before the run, whether or not the
    // banner was written.
    EXPECT_EQ(ReadFile(dir.File("scen.bak")), scenario);
  }
}

// A mark switched in the list makes another rewrite than the one the line before the list
// spoke of: Enter says what the game makes of the file as written.
TEST(Check, EnterSaysWhatTheGameReadsOfTheRewriteAsMarkedLast) {
  TempDir dir;
  // Without the banner the rewrite as found has 130,907 bytes; Space marks cell 100, whose entry
  // "000=PROC,16786432" makes it 19 bytes longer.
  const std::string scenario = OfSize(FortyStructures(), 130907 - 19);
  WriteFile(dir.File("scen.ini"), scenario);
  // Space marks the row the list opens on, then Enter accepts.
  auto run = RunFortix(dir.Path(), {"scen.ini"}, " \r");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // Nothing is said before the list: the rewrite as found has 130,888 + 19 = 130,907 bytes, the
  // longest that is read whole. The trouble begins with the mark set afterwards.
  EXPECT_NE(run.Out.find("not owned by GOODGUY\nUpdating....\n"), std::string::npos) << run.Out;
  // The entry makes the rewrite 130,926 bytes long. That leaves 131,067 - 130,926 = 141 bytes for
  // keys, room for 35, and 19 bytes have to go to get back to 130,907. A message made from the
  // measure taken before the list would have been silent here.
  EXPECT_NE(run.Out.find("Changes have been written to the ini-file.\n"
                         "The banner is left out: with it the game would have no room for "
                         "structures.\n"
                         "130,926 bytes leave the game room for 35 of the 40 structures.\n"
                         "To have all 40 structures read, cut 19 bytes.\n"
                         "A backup can be found as a .BAK file\n"),
            std::string::npos)
      << run.Out;
  const std::string written = ReadFile(dir.File("scen.ini"));
  EXPECT_EQ(written.size(), 130926u);
  // The marked row gets the first place, key 000, and Count follows the number of marks. Cell 100
  // is row 1, column 36: 16,777,216 + 36 * 256 = 16786432.
  EXPECT_NE(written.find("[Base]\r\n000=PROC,16786432\r\nCount=1\r\n"), std::string::npos);
}

// The matches' line ends without a line end, and leaves one row above the list's frame: the
// line about the rewrite goes there, on a row of its own.
TEST(Check, BeforeTheListTheRewritesLineFollowsTheMatches) {
  TempDir dir;
  // Cell 100 is [36,01]; the entry's line and the rewrite's have the same length.
  const std::string scenario =
      OfSize(FortyStructures() + "[Base]\r\n000=PROC,16786432\r\nCount=1\r\n", 130950);
  // The file already has the entry, so the run starts with one match and its message, which the
  // other rewrite tests do not have. The new section is as long as the old one, and the empty line
  // written after it makes the rewrite 2 bytes longer: 130,952.
  WriteFile(dir.File("scen.ini"), scenario);
  // Esc leaves the list without accepting it. What is tested was printed before the list, so no
  // rewrite is needed.
  auto run = RunFortix(dir.Path(), {"scen.ini"}, "\x1b");
  // Leaving with Esc gives 1, where accepting with Enter gives 0 in the tests above.
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  // 131,067 - 130,952 = 115 bytes are left for keys, room for 28. The line end after the message
  // about the match is part of the text searched for: without it the two messages would run
  // together on one row.
  EXPECT_NE(run.Out.find("Found 1 structure(s) already in the base section\n"
                         "If written, 130,952 bytes leave the game room for 28 of the 40 "
                         "structures.\n"),
            std::string::npos)
      << run.Out;
  // The file as it is, at 130,950 bytes, has room for 29 keys and so falls short too. With one row
  // free above the frame, the line about the rewrite gets it and the one about the present file is
  // left out.
  EXPECT_EQ(run.Out.find("As it is"), std::string::npos) << run.Out;
  // After Esc the scenario has the same bytes as before the run.
  EXPECT_EQ(ReadFile(dir.File("scen.ini")), scenario);
}

}  // namespace
