// The built binary in plain mode: keys on standard input, the screen as a log on standard output.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/console/display.h"
#include "test_support.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunFortix;
using testing_support::TempDir;
using testing_support::WriteFile;

// The strings below are built in the order they are defined, so this one and Contact must stay
// above Banner and Farewell, which copy them.
const std::string Credits = "Made for Ironvale map makers ▟▙\n";
const std::string Contact = "Questions and ideas are welcome at the home page\n";
// Contact brings its own line end, so the last "\n" here makes a blank line; the tests append the
// next expected text straight after it.
const std::string Banner = "Fortix v1.00\nOfficial Ironvale add [Base] section tool.\n" + Credits +
                           Contact + "\n";
// A run that gets as far as the list ends with this text, after Enter as after Esc. The early
// stops, such as a missing file or a missing [Structures] section, end without it. FORTIX_HOMEPAGE
// is joined by the compiler and so has to be a string literal.
const std::string Farewell =
    "Thank you for using Fortix v1.00\nOfficial Ironvale add [Base] section tool.\n" + Credits +
    Contact +
    "\nIf you want an update of Fortix or new Ironvale tools\nvisit my homepage at:\n" FORTIX_HOMEPAGE
    "\n\nFortix is free software under the MIT licence,\nand its source is on that home page too.\n\n";
// The count in the third line is fixed at 1, so this fits just those runs that list one structure.
// A test that lists another number needs its own banner.
const std::string FileBanner =
    "; !\r\n; ! This file has been processed by Fortix v1.00                 \r\n"
    "; ! Fortix added 1 lines in the [Base] section\r\n"
    "; ! Get your copy of Fortix at: " FORTIX_HOMEPAGE "\r\n; !\r\n";

// Cell 500 is row 7, column 52: coordinate 7 << 24 | 52 << 8.
const std::string Scenario =
    "[Basic]\r\nName=Test mission\r\nPlayer=GoodGuy\r\n\r\n"
    "[Structures]\r\n000=GoodGuy,FACT,256,1234,0,None\r\n001=BadGuy,WEAP,256,500,0,None\r\n"
    "002=BadGuy,GUN,256,65,64,None\r\n003=Neutral,ARCO,256,4000,0,None\r\n\r\n"
    "[Base]\r\n000=WEAP,117453824\r\nCount=1\r\n\r\n[Waypoints]\r\n0=1000\r\n";
// Apart from the banner in front this equals Scenario: the old [Base] already names the WEAP on
// cell 500, so Enter without any other key lists it again under the same number. A change to
// Scenario has to be made here too.
const std::string Rewritten =
    FileBanner +
    "[Basic]\r\nName=Test mission\r\nPlayer=GoodGuy\r\n\r\n"
    "[Structures]\r\n000=GoodGuy,FACT,256,1234,0,None\r\n001=BadGuy,WEAP,256,500,0,None\r\n"
    "002=BadGuy,GUN,256,65,64,None\r\n003=Neutral,ARCO,256,4000,0,None\r\n\r\n"
    "[Base]\r\n000=WEAP,117453824\r\nCount=1\r\n\r\n[Waypoints]\r\n0=1000\r\n";
// The three are 001, 002 and 003: Neutral counts as not the player's, just as BadGuy does. The one
// already in the base section is 001, whose cell 500 is the coordinate in the old entry. The owner
// is echoed as the scenario spells it in the first line and in capitals in the second.
const std::string Progress =
    "Player is GoodGuy\nFound 3 structure(s) not owned by GOODGUY\n"
    "Found 1 structure(s) already in the base section\n";

TEST(Run, EnterRewritesTheScenarioAndKeepsTheBackup) {
  TempDir dir;
  WriteFile(dir.File("scen.ini"), Scenario);
  // A run that is confirmed must replace this text; the check of scen.bak below would find it if
  // the older backup had been kept.
  WriteFile(dir.File("scen.bak"), "an older backup");
  // The name goes without its extension here and with it in the second run below; both have to
  // reach scen.ini.
  auto run = RunFortix(dir.Path(), {"scen"}, "\r");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out, Banner + Progress +
                         "Updating....\n\nChanges have been written to the ini-file.\n"
                         "A backup can be found as a .BAK file\n\n" +
                         Farewell);
  EXPECT_EQ(ReadFile(dir.File("scen.ini")), Rewritten);
  EXPECT_EQ(ReadFile(dir.File("scen.bak")), Scenario);
  // The exact listing also catches a work file or lock file left behind, which the checks by name
  // would miss.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"scen.bak", "scen.ini"}));

  // A second run backs up the first run's result and writes the same file again.
  auto again = RunFortix(dir.Path(), {"scen.ini"}, "\r");
  EXPECT_EQ(again.ExitCode, 0) << again.Err;
  EXPECT_EQ(ReadFile(dir.File("scen.bak")), Rewritten);
  // The input of this run already began with the banner. An equal result shows that the banner is
  // replaced and not stacked, and that its count stays 1.
  EXPECT_EQ(ReadFile(dir.File("scen.ini")), Rewritten);
}

// Standard input that ends without a key has to count as a refusal, the same as Esc: otherwise a
// closed pipe could rewrite a scenario nobody confirmed.
TEST(Run, EscOrEndOfInputPutsTheScenarioBack) {
  for (std::string keys : {"\x1b", ""}) {
    SCOPED_TRACE(keys.empty() ? "end of input" : "Esc");
    TempDir dir;
    WriteFile(dir.File("scen.ini"), Scenario);
    // The scenario itself goes under scen.bak while the list is shown, so this older file is in
    // the way and has to be there again with its own text once the run is given up.
    WriteFile(dir.File("scen.bak"), "an older backup");
    auto run = RunFortix(dir.Path(), {"scen.ini"}, keys);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out,
              Banner + Progress + "Changes have not been written to the ini-file.\n\n" + Farewell);
    EXPECT_EQ(ReadFile(dir.File("scen.ini")), Scenario);
    EXPECT_EQ(ReadFile(dir.File("scen.bak")), "an older backup") << "the older backup is kept";
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"scen.bak", "scen.ini"}));
  }
}

// Each case stops before the list, so the output is compared whole: the banner, then either the
// usage or one line with the reason, and no farewell.
TEST(Run, ExpectedStopsTouchNoFile) {
  const std::string usage =
      "Fortix is a program used in combination with TERRAPLOT v2.01\n"
      "Where as TERRAPLOT v2.01 does not update the [Base] section\n"
      "of your ini-file, Fortix comes to the rescue.\n\nTo make it all clear:\n"
      "   You need this tool to enable the rebuild option of\n   the enemy structures.\n\nNote:\n"
      "Make sure you have a \"Production\" line as one of your triggers\n\nUsage:\n"
      "   Fortix <ini-file>\n"
      "   Fortix --help        the keys and what happens to the files\n";
  struct Case {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Out;
  };
  // The backup's name comes from replacing the last four characters with ".bak". For scen.ini.bak
  // that gives scen.ini.bak again, so renaming would leave no separate copy, and the run has to
  // refuse.
  const std::vector<Case> cases = {
      {"no argument", {}, Banner + usage},
      {"two arguments", {"scen.ini", "x"}, Banner + usage},
      {"missing file, name after the .ini rule", {"MISSING"}, Banner + "MISSING.ini does not exist\n"},
      {"a folder is no scenario", {"folder.ini"}, Banner + "folder.ini is a folder, not a scenario\n"},
      {"a scenario that would be its own backup", {"scen.ini.bak"},
       Banner + "scen.ini.bak cannot be rewritten: its backup scen.ini.bak would be the scenario itself\n"},
      // Only the four flags alone are flags; anything else is a name.
      {"./--help is a scenario name", {"./--help"}, Banner + "./--help.ini does not exist\n"},
      {"an unknown option is a scenario name", {"-x"}, Banner + "-x.ini does not exist\n"},
      {"--help and a name: two arguments", {"--help", "scen.ini"}, Banner + usage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFile(dir.File("scen.ini"), Scenario);
    // This file has to exist, or the case that names it would have no scenario to refuse and could
    // stop as a missing file instead.
    WriteFile(dir.File("scen.ini.bak"), Scenario);
    ASSERT_EQ(::mkdir(dir.File("folder.ini").c_str(), 0755), 0);
    // Enter is waiting on the input in each case. A run that went on to the list by mistake would
    // rewrite a scenario, and the checks below would show it.
    auto run = RunFortix(dir.Path(), c.Arguments, "\r");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, c.Out);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"folder.ini", "scen.ini", "scen.ini.bak"}));
    EXPECT_EQ(ReadFile(dir.File("scen.ini")), Scenario);
  }
}

TEST(Run, HelpAndVersionAreAnsweredOnStandardOutputAndTouchNoFile) {
  // The Windows build has its own console back end.
  const std::string backEnd = testing_support::TestingWindowsBuild()
                                  ? "Win32 console"
                                  : platform::TerminalBackEndName();
  // The back end's name is asked of the platform code and not written out, so the exact comparison
  // holds whichever one is built in.
  const std::string version =
      "Fortix v1.00\nHome page: " FORTIX_HOMEPAGE "\nTerminal back end: " + backEnd + "\n";
  // What a new user looks for in the help: how to call it, the keys, where the scenario goes,
  // in the words of the user's shell; and none of the other shell's.
  const bool windows = testing_support::TestingWindowsBuild();
  // The first fragment has a second duty: the help must begin with it, while the others may stand
  // anywhere in the text.
  std::vector<std::string> help = {
      "Usage: fortix <ini-file>\n", "  Space ", "  -, + ", "  PgUp, PgDn ", "  Home, End ",
      "  Esc ", "  Ctrl-C ", "renamed to scen.bak", "-V, --version", "--check [--verbose]"};
  std::vector<std::string> posix = {"mv scen.bak scen.ini", "128 + n stopped by\nsignal n",
                                    "(see fortix(1))"};
  std::vector<std::string> win32 = {"ren scen.bak scen.ini", "Exit codes (%ERRORLEVEL%)",
                                    "129 the console was closed", "(see README.txt)",
                                    "-h, --help, /?"};
  // Both vectors have the same type, so the conditional names the vector itself and not a copy.
  // That is why begin and end, chosen in two separate expressions, belong to the same container.
  help.insert(help.end(), (windows ? win32 : posix).begin(), (windows ? win32 : posix).end());
  struct Case {
    const char* Flag;
    std::vector<std::string> Fragments;  // empty: the version text, exactly
  };
  std::vector<Case> cases = {{"--help", help}, {"-h", help}, {"--version", {}}, {"-V", {}}};
  if (windows) cases.push_back({"/?", help});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Flag);
    TempDir dir;
    WriteFile(dir.File("scen.ini"), Scenario);
    // A scenario is laid out under the flag's own name plus ".ini". Were the flag taken for a file
    // name, the run would find it, and the Enter on the input would rewrite it.
    WriteFile(dir.File(std::string(c.Flag) + ".ini"), Scenario);
    auto run = RunFortix(dir.Path(), {c.Flag}, "\r");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    if (c.Fragments.empty()) {
      EXPECT_EQ(run.Out, version);
    } else {
      // Searching backwards from position 0 can match at the very start only, so this asks whether
      // the output begins with the usage line.
      EXPECT_EQ(run.Out.rfind(c.Fragments[0], 0), 0u) << run.Out;
      for (const auto& fragment : c.Fragments)
        EXPECT_NE(run.Out.find(fragment), std::string::npos) << fragment << "\n" << run.Out;
      EXPECT_EQ(run.Out.find("Fortix v1.00"), std::string::npos) << "no banner: " << run.Out;
      // The choice is the reverse of the one that filled the help list: here the other shell's
      // words must be absent.
      for (const auto& fragment : windows ? posix : win32)
        EXPECT_EQ(run.Out.find(fragment), std::string::npos) << fragment << "\n" << run.Out;
    }
    if (std::string(c.Flag) == "/?") continue;  // no file can have that name on Windows
    EXPECT_EQ(dir.List(), (std::vector<std::string>{std::string(c.Flag) + ".ini", "scen.ini"}));
    EXPECT_EQ(ReadFile(dir.File(std::string(c.Flag) + ".ini")), Scenario);
  }
  if (!windows) {
    // Elsewhere "/?" is a name like any other.
    TempDir dir;
    // The name is an absolute path, so the run looks for /?.ini in the root folder and the
    // temporary folder plays no part.
    auto run = RunFortix(dir.Path(), {"/?"}, "\r");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Out.find("/?.ini does not exist\n"), std::string::npos) << run.Out;
  }
  // A file of that name is opened by another spelling of it.
  TempDir dir;
  WriteFile(dir.File("--help.ini"), Scenario);
  // With "./" in front the argument is no longer equal to a flag, so it gets ".ini" and opens the
  // file just written. Esc then ends the run with exit code 1; the line looked for below shows
  // that the scenario was read.
  auto run = RunFortix(dir.Path(), {"./--help"}, "\x1b");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Out.find("Found 3 structure(s) not owned by GOODGUY"), std::string::npos) << run.Out;

  // A help that cannot be written is a failed write, not a success.
  testing_support::RunOptions full;
  // On Linux a write to this device fails as if the disk were full. The error has to be looked for
  // on standard error, as standard output is the stream that fails.
  full.StdoutPath = "/dev/full";
  auto failed = testing_support::RunFortixWith(dir.Path(), {"--help"}, "", full);
  EXPECT_EQ(failed.ExitCode, 101);
  EXPECT_NE(failed.Err.find("run-time error 101"), std::string::npos) << failed.Err;
}

TEST(Run, NoStructuresSectionPutsTheScenarioBack) {
  TempDir dir;
  // The space before "[Structures]" is the point: a header counts only with "[" as the first
  // character of its line, so this scenario has no such section although the name is in it.
  const std::string noSection = "[Basic]\r\nPlayer=Blue\r\n [Structures]\r\n1=Red,GUN,256,1\r\n";
  WriteFile(dir.File("map.ini"), noSection);
  auto run = RunFortix(dir.Path(), {"map.ini"}, "\r");
  EXPECT_EQ(run.ExitCode, 1);
  // The player was already read when the run stopped, so that line is shown, but neither the list
  // nor the farewell follows. The listing below shows that no map.bak stays behind.
  EXPECT_EQ(run.Out, Banner + "Player is Blue\n[Structures] section not found in ini-file\n");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"map.ini"});
  EXPECT_EQ(ReadFile(dir.File("map.ini")), noSection);
}

TEST(Run, UnixLineEndsAndLongLinesAreRead) {
  TempDir dir;
  // The value must come back whole, so a fixed line buffer shorter than this would show in the
  // comparison of the rewritten file.
  std::string longValue(5000, 'v');
  // The old [Base] is untidy as well: its entry is numbered 0 and it has no Count line. The
  // rewrite gives "000=" and adds "Count=1". The coordinate 16777472 is 1 << 24 | 1 << 8, row 1
  // and column 1, which is cell 65, where the GUN stands.
  WriteFile(dir.File("unix.ini"), "[Basic]\nPlayer=Blue\nText=" + longValue +
                                      "\n[Structures]\n1=Red,GUN,256,65\n[Base]\n0=GUN,16777472\n");
  // An unusual mode, with reading for others but not for the group. A file newly made with common
  // defaults would not get it by chance, so finding it afterwards shows that it was carried over.
  ASSERT_EQ(::chmod(dir.File("unix.ini").c_str(), 0604), 0);
  auto run = RunFortix(dir.Path(), {"unix.ini"}, "\r");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("Found 1 structure(s) not owned by BLUE\nFound 1 structure(s) already"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(ReadFile(dir.File("unix.ini")),
            FileBanner + "[Basic]\r\nPlayer=Blue\r\nText=" + longValue +
                "\r\n[Structures]\r\n1=Red,GUN,256,65\r\n[Base]\r\n000=GUN,16777472\r\nCount=1\r\n\r\n");
  if (testing_support::TestingWindowsBuild()) return;  // no permission bits there
  struct stat st;
  ASSERT_EQ(::stat(dir.File("unix.ini").c_str(), &st), 0);
  // The mask drops the file type that stat reports in the same field and keeps the permission bits
  // with the set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0604u) << "the new file keeps the scenario's permission bits";
}

TEST(Run, EmptyTableLeavesWhateverTheKey) {
  TempDir dir;
  // The one structure belongs to the player, so the table has no row to choose. Enter then must
  // not write: the exit code is 1, and the file comes back without a banner or a backup.
  const std::string own = "Player=Blue\r\n[Structures]\r\n1=Blue,GUN,256,65\r\n";
  WriteFile(dir.File("own.ini"), own);
  auto run = RunFortix(dir.Path(), {"own.ini"}, "\r");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Out.find("Changes have not been written"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("own.ini")), own);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"own.ini"});
}

TEST(Run, TheBackupStaysInTheScenariosFolder) {
  TempDir dir;
  // The folder's own name ends in ".ini". The rules for the extension and for the backup's name
  // must look at the last part of the path: maps.ini/ab becomes maps.ini/ab.ini, and its backup
  // maps.ini/ab.bak.
  ASSERT_EQ(::mkdir(dir.File("maps.ini").c_str(), 0755), 0);
  WriteFile(dir.File("maps.ini/ab.ini"), Scenario);
  // What the folder's ".ini" once made the backup's name: an unrelated file, kept.
  WriteFile(dir.File("maps.in.bak"), "unrelated");
  auto run = RunFortix(dir.Path(), {"maps.ini/ab"}, "\r");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(ReadFile(dir.File("maps.ini/ab.ini")), Rewritten);
  EXPECT_EQ(ReadFile(dir.File("maps.ini/ab.bak")), Scenario);
  EXPECT_EQ(ReadFile(dir.File("maps.in.bak")), "unrelated");
  // The listing names the folder and not what is in it; the files inside are checked by name
  // above.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"maps.in.bak", "maps.ini"}));
}

// The game's own scenarios have upper-case names: ".ini" counts in any letter case, and the
// backup replaces the last four characters whatever their case.
TEST(Run, IniInAnyLetterCaseIsTheScenarioItself) {
  // Scenario is the file that Argument must lead to, and Backup the name it is kept under. The
  // backup's ending is lower case even where the scenario's is not.
  struct Case {
    const char* Argument;
    const char* Scenario;
    const char* Backup;
  };
  const Case cases[] = {
      {"SCEN.INI", "SCEN.INI", "SCEN.bak"},
      {"Desert.Ini", "Desert.Ini", "Desert.bak"},
      {"MAP", "MAP.ini", "MAP.bak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Argument);
    TempDir dir;
    WriteFile(dir.File(c.Scenario), Scenario);
    auto run = RunFortix(dir.Path(), {c.Argument}, "\r");
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_EQ(ReadFile(dir.File(c.Scenario)), Rewritten);
    EXPECT_EQ(ReadFile(dir.File(c.Backup)), Scenario);
    // Two files and no more: where letter case matters, a result written as SCEN.ini beside
    // SCEN.INI would make a third.
    EXPECT_EQ(dir.List().size(), 2u);
  }
}

// Windows finds a name in any letter case; the scenario and its backup keep the stored one.
TEST(Run, TheStoredNamesCaseIsKeptOnWindows) {
  if (!testing_support::TestingWindowsBuild())
    GTEST_SKIP() << "names are found in any letter case on Windows only";
  for (const std::string keys : {"\r", "\x1b"}) {
    SCOPED_TRACE(keys == "\r" ? "Enter" : "Esc");
    TempDir dir;
    WriteFile(dir.File("MAP.INI"), Scenario);
    // The argument becomes map.ini, which Windows matches with MAP.INI. Renaming by the typed name
    // would leave lower-case names in the folder, so the listing below compares the spelling.
    auto run = RunFortix(dir.Path(), {"map"}, keys);
    EXPECT_EQ(run.ExitCode, keys == "\r" ? 0 : 1) << run.Out << run.Err;
    EXPECT_EQ(dir.List(), keys == "\r" ? (std::vector<std::string>{"MAP.INI", "MAP.bak"})
                                       : std::vector<std::string>{"MAP.INI"});
  }
}

TEST(Run, RootKeepsTheOwnerOfAnotherUsersScenario) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  if (testing_support::TestingWindowsBuild()) GTEST_SKIP() << "Windows files have no owning user";
  TempDir dir;
  WriteFile(dir.File("scen.ini"), Scenario);
  // The numbers are arbitrary and need no accounts behind them, since chown takes bare ids. A file
  // that root creates belongs to root, so the rewritten scenario gets these ids only if the run
  // hands them on.
  ASSERT_EQ(::chown(dir.File("scen.ini").c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(dir.File("scen.ini").c_str(), 0640), 0);
  auto run = RunFortix(dir.Path(), {"scen.ini"}, "\r");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  struct stat st;
  ASSERT_EQ(::stat(dir.File("scen.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(Run, NamesBeyondAsciiGoWhole) {
  TempDir dir;
  // In UTF-8 these are a two-byte and a three-byte character. The dash after \xB6 also ends that
  // escape, which would otherwise take in any hex digits that follow. Cutting the four characters
  // of ".ini" for the backup must leave the last character whole.
  const std::string name = "kaart-\xC3\xB6-\xE2\x82\xAC";  // kaart-ö-€
  WriteFile(dir.File(name + ".ini"), Scenario);
  auto run = RunFortix(dir.Path(), {name}, "\r");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(ReadFile(dir.File(name + ".ini")), Rewritten);
  EXPECT_EQ(ReadFile(dir.File(name + ".bak")), Scenario);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{name + ".bak", name + ".ini"}));
}

}  // namespace
