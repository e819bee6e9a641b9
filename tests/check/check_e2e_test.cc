// fortix --check, run as a user runs it: the report and the exit code for small scenarios, a
// campaign folder, and the files left exactly as they were. Also run against fortix.exe.
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunFortix;
using testing_support::TempDir;
using testing_support::WriteFile;

// GoodGuy plays; BadGuy's WEAP stands on cell 500 (row 7, column 52: coordinate 117453824) and
// its GUN on cell 65 ([01,01], coordinate 16777472); the player's FACT on cell 1234 ([18,19]).
const std::string Basic = "[Basic]\r\nName=Test\r\nPlayer=GoodGuy\r\n";
const std::string Structures =
    "[Structures]\r\n000=GoodGuy,FACT,256,1234,0,None\r\n001=BadGuy,WEAP,256,500,0,None\r\n"
    "002=BadGuy,GUN,256,65,64,None\r\n";
// Line 8 is the [Base] header of Basic + Structures + "[Base]\r\n...".
std::string WithBase(const std::string& base) { return Basic + Structures + "[Base]\r\n" + base; }

// A scenario of exactly `size` bytes: `head`, then filler lines in [Terrain].
std::string OfSize(const std::string& head, std::size_t size) {
  std::string text = head + "[Terrain]\r\n";
  for (int i = 0; text.size() + 40 < size; ++i) text += std::to_string(i) + "=T01,None\r\n";
  text += ";" + std::string(size - text.size() - 3, 'x') + "\r\n";
  return text;
}

struct Case {
  const char* Name;
  std::string Scenario;
  std::string Report;  // after "scen.ini:"
  int ExitCode;
};

TEST(Check, EachScenarioGetsItsReportAndExitCode) {
  const std::string fitting = Basic +
                              "[Structures]\r\n000=GoodGuy,FACT,256,1234,0,None\r\n"
                              "001=BadGuy,WEAP,256,500,0,None\r\n";
  const Case cases[] = {
      {"clean", WithBase("000=WEAP,117453824\r\n001=GUN,16777472\r\nCount=2\r\n"),
       " no problems found\n", 0},
      {"no [Base] section is no problem", Basic + Structures + "[Terrain]\r\n",
       " no [Base] section: nothing to check\n", 0},
      {"a header in another case, with a comment behind it",
       Basic + Structures + "[BASE] ; rebuilt\r\n000=WEAP,117453824\r\nCount=1\r\n",
       " no problems found\n", 0},
      {"Count missing; the game reads the key only with a capital C",
       WithBase("000=WEAP,117453824\r\ncount=1\r\n"),
       "8: error: [Base] Count: Count is missing: the game rebuilds nothing from this section "
       "(it does not read \"count\" on line 10: the key begins with a capital C)\n"
       "scen.ini: 1 error\n",
       1},
      {"Count not a number", WithBase("Count=two\r\n"),
       "9: error: [Base] Count: \"two\" is not a number: the game rebuilds nothing\n"
       "scen.ini: 1 error\n",
       1},
      {"Count negative", WithBase("COUNT = -1\r\n"),
       "9: error: [Base] Count: -1 is negative: the game rebuilds nothing\nscen.ini: 1 error\n", 1},
      {"keys missing below Count, one line each",
       WithBase("000=WEAP,117453824\r\n002=GUN,16777472\r\nCount=4\r\n"),
       "11: error: [Base] 001: missing: Count=4 makes the game read keys 000 to 003, and it gets "
       "nothing it can use here; the mission may crash\n"
       "scen.ini:11: error: [Base] 003: missing: Count=4 makes the game read keys 000 to 003, and "
       "it gets nothing it can use here; the mission may crash\n"
       "scen.ini: 2 errors\n",
       1},
      {"the file's own bytes reach the terminal with their controls escaped",
       WithBase("000=WEAP\x1b]0;owned\x07 1\r\nCount=1\r\n"),
       "9: error: [Base] 000: the value \"WEAP\\e]0;owned\\x07 1\" has no comma: the game gets "
       "no coordinate, and the mission may crash\n"
       "scen.ini: 1 error\n",
       1},
      {"no comma, a coordinate that is no number, an empty code",
       WithBase("000=WEAP 117453824\r\n001=GUN,x1\r\n002=,0\r\nCount=3\r\n"),
       "9: error: [Base] 000: the value \"WEAP 117453824\" has no comma: the game gets no "
       "coordinate, and the mission may crash\n"
       "scen.ini:10: error: [Base] 001: the coordinate \"x1\" is not a number\n"
       "scen.ini:11: error: [Base] 002: the code is empty: the game's reader takes the coordinate "
       "for the code and then finds no coordinate; the mission may crash\n"
       "scen.ini: 3 errors\n",
       1},
      {"bits outside the row and column bytes", WithBase("000=WEAP,117453952\r\nCount=1\r\n"),
       "9: warning: [Base] 000: the coordinate 117453952 has bits outside the row and column "
       "bytes: no building stands on it, so the entry never counts as built; probably meant for "
       "cell 500 [52,07], coordinate 117453824\n"
       "scen.ini: 1 warning\n",
       1},
      {"an unknown code and a wall hold up the entries after them",
       WithBase("000=TANK,16777472\r\n001=SBAG,0\r\n002=WEAP,117453824\r\nCount=3\r\n"),
       "9: warning: [Base] 000: the game does not know the code \"TANK\": the computer player "
       "cannot build it, and it holds up the 2 entries after it\n"
       "scen.ini:10: warning: [Base] 001: SBAG is a wall: the game turns walls into overlays, so "
       "the entry never counts as built, and it holds up the entry after it\n"
       "scen.ini: 2 warnings\n",
       1},
      {"every wall holds up the entries after it",
       WithBase("000=CYCL,0\r\n001=BRIK,256\r\n002=BARB,512\r\n003=WOOD,768\r\n004=SBAG,1024\r\n"
                "005=WEAP,117453824\r\nCount=6\r\n"),
       "9: warning: [Base] 000: CYCL is a wall: the game turns walls into overlays, so the entry "
       "never counts as built, and it holds up the 5 entries after it\n"
       "scen.ini:10: warning: [Base] 001: BRIK is a wall: the game turns walls into overlays, so "
       "the entry never counts as built, and it holds up the 4 entries after it\n"
       "scen.ini:11: warning: [Base] 002: BARB is a wall: the game turns walls into overlays, so "
       "the entry never counts as built, and it holds up the 3 entries after it\n"
       "scen.ini:12: warning: [Base] 003: WOOD is a wall: the game turns walls into overlays, so "
       "the entry never counts as built, and it holds up the 2 entries after it\n"
       "scen.ini:13: warning: [Base] 004: SBAG is a wall: the game turns walls into overlays, so "
       "the entry never counts as built, and it holds up the entry after it\n"
       "scen.ini: 5 warnings\n",
       1},
      {"a wall on a cell another entry uses",
       WithBase("000=SBAG,117453824\r\n001=WEAP,117453824\r\nCount=2\r\n"),
       "9: warning: [Base] 000: SBAG is a wall: the game turns walls into overlays, so the entry "
       "never counts as built, and it holds up the entry after it\n"
       "scen.ini:10: warning: [Base] 001: on the same cell [52,07] as 000 (line 9)\n"
       "scen.ini: 2 warnings\n",
       1},
      {"Count=+1 is a count", WithBase("000=WEAP,117453824\r\nCount=+1\r\n"),
       " no problems found\n", 0},
      {"codes in any case, civilian buildings V01 to V37, the base's side",
       WithBase("000=FACT,318771712\r\n001=weap,117453824\r\n002=V37,0\r\n003=V38,256\r\n"
                "Count=4\r\n"),
       "9: warning: [Base] 000: the FACT standing here at the start (line 5) is GoodGuy's: "
       "BadGuy, the base's side, will rebuild it as its own\n"
       "scen.ini:12: warning: [Base] 003: the game does not know the code \"V38\": the computer "
       "player cannot build it\n"
       "scen.ini: 2 warnings\n",
       1},
      {"one cell twice, a key twice, keys the game never reads, a second [Base]",
       WithBase("000=WEAP,117453824\r\n001=GUN,117453824\r\n001=GUN,16777472\r\n7=GUN,0\r\n"
                "005=GUN,0\r\nCount=2\r\n[Base]\r\nCount=0\r\n"),
       "10: warning: [Base] 001: on the same cell [52,07] as 000 (line 9)\n"
       "scen.ini:11: warning: [Base] 001: the key appears again: the game reads only line 10\n"
       "scen.ini:12: warning: [Base] 7: not a three-digit number: the game never reads this key\n"
       "scen.ini:13: warning: [Base] 005: beyond Count=2 (keys 000 to 001): the game ignores it\n"
       "scen.ini:15: warning: [Base]: another [Base] section: the game reads only the one on "
       "line 8\n"
       "scen.ini: 5 warnings\n",
       1},
      {"Count=0 reads no key", WithBase("000=WEAP,117453824\r\nCount=0\r\n"),
       "9: warning: [Base] 000: beyond Count=0 (the game reads no key): the game ignores it\n"
       "scen.ini: 1 warning\n",
       1},
      {"the player with a blank after it",
       "[Basic]\r\nPlayer=GoodGuy \r\n" + Structures +
           "[Base]\r\n000=WEAP,117453824\r\nCount=1\r\n",
       "2: warning: [Basic] Player: the game's player is \"GoodGuy\"; Fortix's list is made for "
       "\"GoodGuy \" (line 2): the list shows the wrong side's structures\n"
       "scen.ini: 1 warning\n",
       1},
      {"a byte-order mark hides [Basic] from the game: the base is GoodGuy's",
       "\xEF\xBB\xBF[Basic]\r\nPlayer=GoodGuy\r\n" + Structures +
           "[Base]\r\n000=WEAP,117453824\r\nCount=1\r\n",
       "2: warning: [Basic] Player: the game finds no [Basic] section; Fortix's list is made for "
       "\"GoodGuy\" (line 2): the list shows the wrong side's structures\n"
       "scen.ini:8: warning: [Base] 000: the WEAP standing here at the start (line 5) is "
       "BadGuy's: GoodGuy, the base's side, will rebuild it as its own\n"
       "scen.ini: 2 warnings\n",
       1},
      {"structure lines the game creates nothing from",
       Basic + Structures +
           "003=Renegade,GUN,256,66,64,None\r\n004= BadGuy,PROC,256,70,0,None\r\n"
           "005=BadGuy,SILO ,256,80,0,None\r\nBadGuy,HQ,256,90\r\n006=badguy,v05,256,110\r\n"
           "; a comment\r\n\r\n",
       "8: warning: [Structures] 003: the game does not create this structure: \"Renegade\" is not "
       "a side; Fortix lists it all the same\n"
       "scen.ini:9: warning: [Structures] 004: the game does not create this structure: blanks "
       "around the owner \" BadGuy\"; Fortix lists it all the same\n"
       "scen.ini:10: warning: [Structures] 005: the game does not create this structure: blanks "
       "around the code \"SILO \"; Fortix lists it all the same\n"
       "scen.ini:11: warning: [Structures]: no \"=\": the game creates nothing from this line; "
       "Fortix lists it all the same\n"
       "scen.ini: no [Base] section; 4 warnings\n",
       1},
      {"a NUL ends the game's text",
       Basic + Structures + std::string(1, '\0') + "[Base]\r\nCount=0\r\n",
       "8: error: a NUL byte ends the text the game reads: it sees nothing after it (lines 8 to "
       "9)\nscen.ini: no [Base] section; 1 error\n",
       1},
      // 131,072 bytes in all: the text, its NUL, then "000" and "001" with a NUL each.
      {"the [Structures] keys just fit after the text", OfSize(fitting, 131072 - 1 - 8),
       " no [Base] section: nothing to check\n", 0},
      {"one byte more and the second key is lost", OfSize(fitting, 131072 - 1 - 7),
       "6: error: [Structures] 001: no room for this key: after the game's 131,064 bytes of text "
       "its 131,072-byte buffer holds 1 of the 2 [Structures] keys, so this structure is never "
       "created\nscen.ini: no [Base] section; 1 error\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFile(dir.File("scen.ini"), c.Scenario);
    auto run = RunFortix(dir.Path(), {"--check", "scen"}, "");
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_EQ(run.Out, "scen.ini:" + c.Report);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"scen.ini"});
  }
}

TEST(Check, TheGameReadsNoMoreThanItsBuffer) {
  TempDir dir;
  const std::string head = WithBase("000=WEAP,117453824\r\nCount=1\r\n");
  std::string text = OfSize(head, 131071);
  WriteFile(dir.File("fits.ini"), text);
  // Past the text limit the [Base] section is lost too.
  WriteFile(dir.File("over.ini"),
            OfSize(Basic + Structures, 131071) + head.substr(Basic.size() + Structures.size()));
  // A NUL past the limit changes nothing: the game has stopped reading before it.
  WriteFile(dir.File("zero.ini"), OfSize(Basic + Structures, 131060) + ";" + std::string(20, 'y') +
                                      std::string(1, '\0') + "\r\n");
  // Structures past the limit are none for the game.
  WriteFile(dir.File("late.ini"), OfSize(Basic, 131071) + head.substr(Basic.size()));
  auto run = RunFortix(dir.Path(), {"--check", "fits.ini", "over.ini", "zero.ini", "late.ini"}, "");
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  EXPECT_EQ(run.Out,
            "fits.ini:5: error: [Structures] 000: no room for this key: after the game's 131,071 "
            "bytes of text its 131,072-byte buffer holds 0 of the 3 [Structures] keys, so this "
            "structure and the 2 after it are never created\n"
            "fits.ini: 1 error\n"
            "over.ini:5: error: [Structures] 000: no room for this key: after the game's 131,071 "
            "bytes of text its 131,072-byte buffer holds 0 of the 3 [Structures] keys, so this "
            "structure and the 2 after it are never created\n"
            "over.ini:8809: error: the file has 131,108 bytes and the game reads the first "
            "131,071: it sees nothing from here on (lines 8809 to 8811), the [Base] section on "
            "line 8809 among them\n"
            "over.ini: no [Base] section; 2 errors\n"
            "zero.ini:5: error: [Structures] 000: no room for this key: after the game's 131,071 "
            "bytes of text its 131,072-byte buffer holds 0 of the 3 [Structures] keys, so this "
            "structure and the 2 after it are never created\n"
            "zero.ini:8809: error: the file has 131,084 bytes and the game reads the first "
            "131,071: it sees nothing from here on (line 8809)\n"
            "zero.ini: no [Base] section; 2 errors\n"
            "late.ini:8813: error: the file has 131,219 bytes and the game reads the first "
            "131,071: it sees nothing from here on (lines 8813 to 8819), the [Structures] "
            "section on line 8813 and the [Base] section on line 8817 among them\n"
            "late.ini: no [Base] section; 1 error\n"
            "4 files checked: 0 clean, 4 with problems\n");
}

TEST(Check, VerboseListsTheEntriesInRebuildOrder) {
  TempDir dir;
  WriteFile(
      dir.File("scen.ini"),
      WithBase("000=WEAP,117453824\r\n001=PROC,318771712\r\n002=XXXX,0\r\n003=GUN,16777472\r\n"
               "004=SBAG,256\r\nCount=6\r\n"));
  auto run = RunFortix(dir.Path(), {"--verbose", "--check", "scen.ini"}, "");
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  EXPECT_EQ(run.Out,
            "scen.ini:11: warning: [Base] 002: the game does not know the code \"XXXX\": the "
            "computer player cannot build it, and it holds up the 3 entries after it\n"
            "scen.ini:13: warning: [Base] 004: SBAG is a wall: the game turns walls into overlays, "
            "so the entry never counts as built, and it holds up the entry after it\n"
            "scen.ini:14: error: [Base] 005: missing: Count=6 makes the game read keys 000 to "
            "005, and it gets nothing it can use here; the mission may crash\n"
            "scen.ini: [Base] in rebuild order, 6 entries:\n"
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
            "  005  missing\n"
            "scen.ini: 1 error, 2 warnings\n");
}

// What a check must leave as it was: the names in the folder, and each file's bytes, size,
// mode and times, the folder's own included.
struct Snapshot {
  std::vector<std::string> Names;
  std::map<std::string, std::string> Bytes;
  std::map<std::string, std::vector<long long>> Status;
  bool operator==(const Snapshot&) const = default;
};
std::vector<long long> StatusOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {static_cast<long long>(st.st_ino),
          static_cast<long long>(st.st_mode),
          static_cast<long long>(st.st_size),
          static_cast<long long>(st.st_mtim.tv_sec),
          st.st_mtim.tv_nsec,
          static_cast<long long>(st.st_ctim.tv_sec),
          st.st_ctim.tv_nsec};
}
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

TEST(Check, ACampaignFolderIsCheckedWholeAndLeftUntouched) {
  TempDir dir;
  WriteFile(dir.File("01-clean.ini"), WithBase("000=WEAP,117453824\r\nCount=1\r\n"));
  WriteFile(dir.File("02-nobase.ini"), Basic + Structures);
  WriteFile(dir.File("03-warning.ini"),
            WithBase("000=WEAP,117453824\r\n001=GUN,16777472\r\nCount=1\r\n"));
  WriteFile(dir.File("04-error.ini"), WithBase("000=WEAP\r\nCount=1\r\n"));
  WriteFile(dir.File("04-error.bak"), "an older backup");
  ASSERT_EQ(::chmod(dir.File("01-clean.ini").c_str(), 0444), 0);
  const Snapshot before = Take(dir);

  // A missing one among them: reported with its error number, and the rest still checked.
  auto run = RunFortix(
      dir.Path(),
      {"--check", "01-clean.ini", "02-nobase", "missing.ini", "03-warning.ini", "04-error.ini"},
      "");
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Out,
            "01-clean.ini: no problems found\n"
            "02-nobase.ini: no [Base] section: nothing to check\n"
            "03-warning.ini:10: warning: [Base] 001: beyond Count=1 (keys 000 to 000): the game "
            "ignores it\n"
            "03-warning.ini: 1 warning\n"
            "04-error.ini:9: error: [Base] 000: the value \"WEAP\" has no comma: the game gets no "
            "coordinate, and the mission may crash\n"
            "04-error.ini: 1 error\n"
            "5 files checked: 2 clean, 2 with problems, 1 not readable\n");
  EXPECT_NE(run.Err.find("run-time error 2 (file not found) while opening missing.ini"),
            std::string::npos)
      << run.Err;
  EXPECT_TRUE(before == Take(dir)) << "a file or the folder changed";

  // Windows' shells leave wildcards to the program; a POSIX shell has expanded them before, and
  // a name that still holds one means itself.
  auto wild = RunFortix(dir.Path(), {"--check", "0?-*"}, "");
  if (testing_support::TestingWindowsBuild()) {
    EXPECT_EQ(wild.ExitCode, 1) << wild.Err;
    const std::string all = run.Out;
    EXPECT_EQ(wild.Out,
              all.substr(0, all.rfind("5 files")) + "4 files checked: 2 clean, 2 with problems\n");
  } else {
    EXPECT_EQ(wild.ExitCode, 2);
    EXPECT_EQ(wild.Out, "");
    EXPECT_NE(wild.Err.find("while opening 0?-*.ini"), std::string::npos) << wild.Err;
  }

  // Without the missing one, problems give 1; clean files alone give 0.
  EXPECT_EQ(RunFortix(dir.Path(), {"--check", "01-clean.ini", "04-error.ini"}, "").ExitCode, 1);
  EXPECT_EQ(RunFortix(dir.Path(), {"--check", "01-clean", "02-nobase.ini"}, "").ExitCode, 0);
  EXPECT_TRUE(before == Take(dir)) << "a file or the folder changed";
}

TEST(Check, AMistypedCountListsAHundredMissingKeysAndTheRestInOneLine) {
  TempDir dir;
  WriteFile(dir.File("scen.ini"),
            WithBase("000=WEAP,117453824\r\n500=GUN,0\r\nCount=2000000000\r\n"));
  auto run = RunFortix(dir.Path(), {"--check", "--verbose", "scen.ini"}, "");
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  const std::string missing =
      ": missing: Count=2000000000 makes the game read keys 000 to 1999999999, and it gets "
      "nothing it can use here; the mission may crash\n";
  std::string want;
  for (int i = 1; i <= 100; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "%03d", i);
    want += std::string("scen.ini:11: error: [Base] ") + key + missing;
  }
  want +=
      "scen.ini:11: error: [Base]: 1999999898 more keys between 101 and 1999999999 are missing "
      "too; the mission may crash\n"
      "scen.ini: [Base] in rebuild order, 2000000000 entries:\n"
      "  000  WEAP  Weapons Factory                 [52,07]   stands there at the start, "
      "BadGuy's (line 6)\n";
  for (int i = 1; i <= 100; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "%03d", i);
    want += std::string("  ") + key + "  missing\n";
  }
  want +=
      "  ...  1999999898 more keys missing\n"
      "  500  GUN   Gun Turret                      [00,00]   not there at the start: built when "
      "production starts\n"
      "scen.ini: 101 errors\n";
  EXPECT_EQ(run.Out, want);
}

TEST(Check, TheCommandLine) {
  TempDir dir;
  WriteFile(dir.File("--verbose.ini"), WithBase("000=WEAP,117453824\r\nCount=1\r\n"));
  // "--" ends the options.
  auto named = RunFortix(dir.Path(), {"--check", "--", "--verbose.ini"}, "");
  EXPECT_EQ(named.ExitCode, 0) << named.Err;
  EXPECT_EQ(named.Out, "--verbose.ini: no problems found\n");
  auto none = RunFortix(dir.Path(), {"--check", "--verbose"}, "");
  EXPECT_EQ(none.ExitCode, 1);
  EXPECT_EQ(none.Out, "");
  EXPECT_EQ(none.Err, "Usage: fortix --check [--verbose] <ini-file>...\n");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"--verbose.ini"});
}

TEST(Check, EnterSaysWhenTheRewriteIsPastTheGamesLimit) {
  // 40 structures, none chosen: the rewrite adds the banner and an empty section, 205 bytes.
  std::string structures = "[Structures]\r\n";
  for (int i = 0; i < 40; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%03d=BadGuy,PROC,256,%d,0,None\r\n", i, 100 + i);
    structures += line;
  }
  const std::string head = Basic + structures;
  struct Step {
    std::size_t Size;
    std::string Notice;  // "" for none
  };
  // The 40 keys take 160 bytes after the text and its NUL: a rewrite of 130,911 bytes fits.
  const Step steps[] = {
      {130911 - 205, ""},
      {130911 - 205 + 1,
       "130,912 bytes, past the game's limit of 131,072: it reads 39 of 40 structures.\n"},
      {131071 - 205,
       "131,071 bytes, past the game's limit of 131,072: it reads 0 of 40 structures.\n"},
      {131071 - 204,
       "131,072 bytes, past the game's limit of 131,071: it does not read the end.\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Size);
    TempDir dir;
    const std::string scenario = OfSize(head, step.Size);
    ASSERT_EQ(scenario.size(), step.Size);
    WriteFile(dir.File("scen.ini"), scenario);
    auto run = RunFortix(dir.Path(), {"scen.ini"}, "\r");
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("Changes have been written to the ini-file.\n" + step.Notice +
                           "A backup can be found as a .BAK file\n"),
              std::string::npos)
        << run.Out;
    EXPECT_EQ(ReadFile(dir.File("scen.bak")), scenario);
  }
}

}  // namespace
