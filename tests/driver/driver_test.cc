/*
 * Tests a run from its command-line argument to the files it leaves behind: how names are derived,
 * which files open, how the backup is made, and how each kind of end treats the scenario. Most
 * tests write a small scenario into the fixture's folder, script the keys, run the sequence
 * in-process, and then compare exit code, console transcript, report and folder contents. Ends
 * that the user sees on the console come back as exit codes with an empty report, while failures
 * and Ctrl-C carry a report. Platform state outlives a single run, so tests that loop over cases
 * reset it before each one.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/backup.h"
#include "driver/command_line.h"
#include "driver/run.h"
#include "platform/console/display.h"
#include "platform/console/keyboard.h"
#include "platform/console/transcript.h"
#include "platform/files/sys.h"
#include "platform/run_end.h"
#include "platform/run_guard.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// The name loses four characters by count, not at its extension, and then gets ".bak". So
// "my.inifile" becomes "my.ini" and then "my.ini.bak", and "x.ini2" keeps its dot and ends as
// "x..bak".
TEST(BackupName, DropsTheLastFourCharactersWhateverTheyAre) {
  struct Case {
    const char* Scenario;
    const char* Backup;
  };
  const Case cases[] = {
      {"scen.ini", "scen.bak"},   {"MAPS.ini", "MAPS.bak"}, {"my.inifile", "my.ini.bak"},
      {"x.ini2", "x..bak"},       {".ini", ".bak"},         {"dir.ini/a.ini", "dir.ini/a.bak"},
      // The file's own name only: the backup stays in the scenario's folder.
      {"maps.ini/ab.ini", "maps.ini/ab.bak"}, {"a.ini/.ini", "a.ini/.bak"},
      {"/x/maps.inifile", "/x/maps.ini.bak"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Scenario);
    EXPECT_EQ(driver::BackupNameFor(c.Scenario), c.Backup);
  }
}

// ".ini" is appended unless the part after the last slash already contains it, at its end or not:
// "b.inifile" stays as it is, while the folder "maps.ini" does not count for "ab". An argument
// that ends in a slash has an empty name of its own and becomes ".ini" in that folder.
TEST(ScenarioName, IniIsAddedByTheFilesOwnName) {
  struct Case {
    const char* Argument;
    const char* Scenario;
  };
  const Case cases[] = {
      {"scen", "scen.ini"},
      {"maps.ini/ab", "maps.ini/ab.ini"},
      {"maps.ini/ab.ini", "maps.ini/ab.ini"},
      {"a.ini/b.inifile", "a.ini/b.inifile"},
      {"a.ini/", "a.ini/.ini"},
      {"./--help", "./--help.ini"},
      // In any letter case, in the file's own name only.
      {"MAPS.INI/AB", "MAPS.INI/AB.ini"},
      {"SCEN.INI", "SCEN.INI"},
      {"Scen.Ini", "Scen.Ini"},
      {"MY.INIFILE", "MY.INIFILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Argument);
    EXPECT_EQ(driver::ScenarioNameFor(c.Argument), c.Scenario);
  }
}

class DriverTest : public testing_support::ProgramStateTest {
 protected:
  // Runs the whole sequence in-process with the given keys, as a new run; returns the exit code.
  int Run(const std::vector<std::string>& arguments, const std::string& keys) {
    // The keys are consumed as if typed, so they must be in place before the sequence starts.
    testing_support::TheConsole().UseDisplay(platform::MakeScriptedDisplay(keys));
    // The Run stays in run_ after the sequence has ended, so that a test can look at its Scenario.
    // On a second call the new Run is built before the old one is destroyed.
    run_ = std::make_unique<driver::Run>(testing_support::TheConsole(), testing_support::TheSystem());
    // Failed operations come back from here as an exit code and a report, not as an exception; a
    // test that wants to see the throw calls driver::RunSequence itself.
    const testing_support::SequenceEnd end = testing_support::RunWholeSequence(*run_, arguments);
    report_ = end.Report;
    return end.ExitCode;
  }
  // Null until the first call of Run.
  std::unique_ptr<driver::Run> run_;
  // Text of the last run's report; empty after an end that was told on the console.
  std::string report_;
};

// None of the files exists, so each run stops with exit code 1 as soon as the name is settled, and
// both the Run and the message show the name that was looked for.
TEST_F(DriverTest, TheIniRuleTakesAnyLetterCase) {
  struct Case {
    const char* Argument;
    const char* Scenario;
  };
  const Case cases[] = {
      {"scen", "scen.ini"},
      {"scen.ini", "scen.ini"},
      {"SCEN.INI", "SCEN.INI"},
      {"my.inifile", "my.inifile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Argument);
    testing_support::ResetPlatformState();
    std::string path = dir_.Path() + "/" + c.Argument;
    EXPECT_EQ(Run({path}, ""), 1);
    EXPECT_EQ(run_->Scenario.Name, dir_.Path() + "/" + c.Scenario);
    EXPECT_NE(testing_support::TheConsole().TranscriptSinceClear().find(run_->Scenario.Name + " does not exist\n"),
              std::string::npos);
  }
}

TEST_F(DriverTest, OnlyReadableRegularFilesOpen) {
  WriteFile(dir_.File("plain.ini"), "x");
  WriteFile(dir_.File("locked.ini"), "x");
  ::chmod(dir_.File("locked.ini").c_str(), 0);
  ::mkdir(dir_.File("folder.ini").c_str(), 0755);
  ::mkfifo(dir_.File("fifo.ini").c_str(), 0644);
  // Reduces the result to its kind, which leaves the system's own error number out of the
  // comparison.
  auto open = [](const std::string& name) {
    return driver::OpenError(testing_support::TheSystem(), name).Kind();
  };
  using platform::FileErrorKind;
  EXPECT_EQ(open(dir_.File("plain.ini")), FileErrorKind::None);
  EXPECT_EQ(open(dir_.File("missing.ini")), FileErrorKind::NotFound);
  EXPECT_EQ(open(dir_.File("folder.ini")), FileErrorKind::IsFolder);
  // Opening a FIFO for reading normally blocks until a writer appears, and there is none here; a
  // plain blocking open would stall the test instead of failing it.
  EXPECT_EQ(open(dir_.File("fifo.ini")), FileErrorKind::NotAFile) << "and it does not hang";
  // Permission bits do not stop the superuser, so mode 0 proves nothing there.
  if (::geteuid() != 0) {  // root reads it anyway
    EXPECT_EQ(open(dir_.File("locked.ini")), FileErrorKind::Denied);
  }
}

TEST_F(DriverTest, MakeBackupMovesAnOlderBackupAsideAndBindsTheFiles) {
  // MakeBackup is called directly, without the sequence around it, so the test can stop between
  // the renames and the writing of the new scenario.
  driver::Run run{testing_support::TheConsole(), testing_support::TheSystem()};
  run.Scenario.Name = dir_.File("scen.ini");
  WriteFile(run.Scenario.Name, "new");
  WriteFile(dir_.File("scen.bak"), "old");
  // An empty optional means that the backup was made and there is no refusal to pass on.
  EXPECT_EQ(driver::MakeBackup(run), std::nullopt);
  // scen.ini is absent: the scenario was renamed, not copied. Output is already bound to that name
  // below, but nothing has been created under it yet.
  EXPECT_EQ(dir_.List(),
            (std::vector<std::string>{"scen.bak", "scen.bak.fortix-older", "scen.lock"}));
  EXPECT_EQ(ReadFile(dir_.File("scen.bak")), "new");
  EXPECT_EQ(ReadFile(dir_.File("scen.bak.fortix-older")), "old");
  EXPECT_EQ(ReadFile(dir_.File("scen.lock")), "scen.ini") << "the scenario the lock is for";
  EXPECT_EQ(run.Scenario.Backup.Name(), dir_.File("scen.bak"));
  EXPECT_EQ(run.Scenario.Output.Name(), dir_.File("scen.ini"));
  EXPECT_EQ(platform::ScenarioWhereabouts(),
            "Your scenario is safe as " + dir_.File("scen.bak") + "; rename it to " +
                dir_.File("scen.ini") + " to use it again.\nYour older backup is kept as " +
                dir_.File("scen.bak.fortix-older") + "; rename it back to " +
                dir_.File("scen.bak") + " once that name is free.");
  // Ended here, as by a failure: both go back, and the lock file goes.
  EXPECT_EQ(platform::SettleRunFiles(testing_support::TheSystem()).Errno, 0);
  // Settling undoes the renames, so the older backup has its plain name again and the list matches
  // the folder before MakeBackup.
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{"scen.bak", "scen.ini"}));
  EXPECT_EQ(ReadFile(dir_.File("scen.ini")), "new");
  EXPECT_EQ(ReadFile(dir_.File("scen.bak")), "old");
  EXPECT_EQ(platform::ScenarioWhereabouts(),
            "Your scenario " + dir_.File("scen.ini") + " is back under its own name, unchanged.");
}

// Another spelling of the same file: a hard link stands in for a case-insensitive name. It is
// refused for what it is, whether the scenario's lock holds (the backup's name then opens a file
// that this very run has locked) or a lock file stands in for it.
TEST_F(DriverTest, ABackupNameThatIsTheScenarioItselfIsRefused) {
  // The first round takes a real lock, the second has locks refused; both must give the same
  // message and leave the same files.
  for (const bool locksRefused : {false, true}) {
    SCOPED_TRACE(locksRefused ? "held by a lock file" : "locked");
    testing_support::ResetPlatformState();
    // The second round starts from an empty folder, because link fails if a.bak is still there.
    for (const auto& name : dir_.List()) ::unlink(dir_.File(name).c_str());
    WriteFile(dir_.File("a.ini"), "scenario");
    // Without the link there would be no clash of names to refuse, so the test stops here if it
    // cannot be made.
    ASSERT_EQ(::link(dir_.File("a.ini").c_str(), dir_.File("a.bak").c_str()), 0);
    testing_support::TheSystem().RefuseLocks(locksRefused);
    EXPECT_EQ(Run({dir_.File("a.ini")}, "\r"), 1);
    // Switched back at once, so that the refusal covers this run alone.
    testing_support::TheSystem().RefuseLocks(false);
    // The refusal is a normal end: exit code 1 and a line on the console, with no report.
    EXPECT_EQ(report_, "");
    EXPECT_NE(TheConsole().TranscriptSinceClear().find(
                  dir_.File("a.ini") + " cannot be rewritten: its backup " + dir_.File("a.bak") +
                  " would be the scenario itself\n"),
              std::string::npos)
        << TheConsole().TranscriptSinceClear();
    EXPECT_EQ(ReadFile(dir_.File("a.ini")), "scenario");
    // Both names are still there and no lock file is left in either round.
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{"a.bak", "a.ini"}));
  }
}

TEST_F(DriverTest, EscLeavesTheScenarioAsItWas) {
  const std::string text = "Player=Blue\r\n[Structures]\r\n1=Red,GUN,256,65\r\n";
  WriteFile(dir_.File("scen.ini"), text);
  // Another key comes before Esc, so the run is left after some input and not at the first key.
  EXPECT_EQ(Run({dir_.File("scen.ini")}, "x\x1b"), 1);
  EXPECT_EQ(report_, "");
  EXPECT_EQ(ReadFile(dir_.File("scen.ini")), text);
  // Neither a backup nor a lock file remains after Esc.
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"scen.ini"});
  // Compares the very start of the text since the last clear: 46 characters of message, two line
  // ends and the first letter of what follows. Anything printed ahead of the message would fail
  // here.
  EXPECT_EQ(TheConsole().TranscriptSinceClear().substr(0, 49),
            "Changes have not been written to the ini-file.\n\nT");
}

// Every end that the user is told about on the console is the sequence's answer, not a thrown
// end: only a failed operation throws.
TEST_F(DriverTest, NormalEndsAreReturnedNotThrown) {
  // The structure line is well formed but stands under another header, so it is the missing
  // section that ends the run.
  const std::string noSection = "Player=Blue\r\n[Other]\r\n1=Red,GUN,256,65\r\n";
  // The one structure belongs to the player, which leaves nothing to list; the Enter supplied with
  // this case cannot turn it into a rewrite.
  const std::string noEnemy = "Player=Blue\r\n[Structures]\r\n1=Blue,GUN,256,65\r\n";
  const std::string enemy = "Player=Blue\r\n[Structures]\r\n1=Red,GUN,256,65\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const std::string* scenario;  // written to scen.ini first, or none
    std::string keys;
    std::string said;  // a line the run ends with
  };
  // Declared ahead of the table, since one of the expected messages contains the full path.
  const std::string ini = dir_.File("scen.ini");
  const Case cases[] = {
      {"usage", {}, nullptr, "", "   Fortix <ini-file>\n"},
      {"missing file", {ini}, nullptr, "", ini + " does not exist\n"},
      {"no [Structures] section", {ini}, &noSection, "\r",
       "[Structures] section not found in ini-file\n"},
      {"nothing to list", {ini}, &noEnemy, "\r", "Changes have not been written"},
      {"Esc", {ini}, &enemy, " \x1b", "Changes have not been written"},
      {"Enter", {ini}, &enemy, "\r", "Changes have been written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The transcript and the record of the run's files are shared by all cases, so each case
    // begins with a reset and with the files of the previous one removed.
    testing_support::ResetPlatformState();
    ::unlink(ini.c_str());
    ::unlink(dir_.File("scen.bak").c_str());
    if (c.scenario != nullptr) WriteFile(ini, *c.scenario);
    testing_support::TheConsole().UseDisplay(platform::MakeScriptedDisplay(c.keys));
    driver::Run run{testing_support::TheConsole(), testing_support::TheSystem()};
    // The assignment below is skipped if the call throws, so -1 shows up as a second failure and
    // cannot pass for a real exit code.
    int exitCode = -1;
    EXPECT_NO_THROW(exitCode = driver::RunSequence(run, c.arguments));
    // The name is turned into a std::string because comparing two char pointers would compare
    // addresses.
    EXPECT_EQ(exitCode, std::string(c.name) == "Enter" ? 0 : 1);
    EXPECT_NE(testing_support::TheConsole().TranscriptSinceClear().find(c.said), std::string::npos)
        << testing_support::TheConsole().TranscriptSinceClear();
    // Whatever the end, the scenario is under its own name again.
    if (c.scenario != nullptr) {
      EXPECT_TRUE(testing_support::Exists(ini));
    }
  }
}

// A terminal too small for the list from the start, left with Esc or Ctrl-C while it says so.
class TooSmallDisplay final : public platform::Display {
 public:
  explicit TooSmallDisplay(bool esc) : esc_(esc) {}
  void Show(const platform::ConsoleState&) override {}
  // Answers Enter, which accepts the list. If the sequence went on to read a key in spite of the
  // unusable screen, the scenario would be rewritten and the file comparisons would show it.
  int ReadKey() override { return '\r'; }
  void Stop(const std::string&) override {}
  bool StreamsTranscript() const override { return false; }
  // Returns false for both ways of leaving. What sets Ctrl-C apart is the break requested first,
  // which ends the run with a report and exit code 255; without it the run ends as with Esc.
  bool WaitForUsableScreen() override {
    if (!esc_) platform::RequestBreak();
    return false;
  }

 private:
  bool esc_;
};

TEST_F(DriverTest, LeavingBeforeTheListCanBeShownTouchesNoFile) {
  const std::string text = "Player=Blue\r\n[Structures]\r\n1=Red,GUN,256,65\r\n";
  struct Case {
    const char* name;
    bool esc;
    int exitCode;
    std::string report;
  };
  // Esc is a returned end with code 1 and no report. Ctrl-C arrives as a thrown RunEnded, whose
  // report says that the scenario was not changed.
  const Case cases[] = {
      {"Esc", true, 1, ""},
      {"Ctrl-C", false, 255,
       "Fortix: stopped by Ctrl-C.\nYour scenario " + dir_.File("scen.ini") +
           " has not been changed.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ResetPlatformState();
    WriteFile(dir_.File("scen.ini"), text);
    WriteFile(dir_.File("scen.bak"), "an older backup");
    // The fixture's Run would install a scripted display, so this test sets its own and calls
    // RunSequence itself.
    testing_support::TheConsole().UseDisplay(std::make_unique<TooSmallDisplay>(c.esc));
    int exitCode = -1;
    std::string report;
    driver::Run run{testing_support::TheConsole(), testing_support::TheSystem()};
    // Both kinds of end are brought into the same two variables, so one set of checks serves both
    // cases.
    try {
      exitCode = driver::RunSequence(run, {dir_.File("scen.ini")});
    } catch (const platform::RunEnded& end) {
      exitCode = end.ExitCode;
      report = end.Report();
    }
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(report, c.report);
    // No lock file, and the older backup was not moved aside: the run was left before MakeBackup
    // did anything.
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{"scen.bak", "scen.ini"}));
    EXPECT_EQ(ReadFile(dir_.File("scen.ini")), text);
    EXPECT_EQ(ReadFile(dir_.File("scen.bak")), "an older backup") << "not even the older backup";
    if (c.esc) {
      EXPECT_NE(TheConsole().TranscriptSinceClear().find(
                    "Changes have not been written to the ini-file.\n\nThank you for using"),
                std::string::npos);
    }
  }
}

// A failed operation before the new scenario is in place puts the scenario back, and an older
// backup with it, and the report says so.
TEST_F(DriverTest, ARunTimeErrorPutsTheFilesBackAndSaysWhereTheyAre) {
  const std::string text = "Player=Blue\r\n[Structures]\r\n1=Red,GUN,256,65\r\n";
  // Runs once without and once with an older backup, since the second case has two renames to
  // undo.
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "with an older backup" : "without");
    testing_support::ResetPlatformState();
    // Files left by the first round would change what the second one finds, so the folder is
    // emptied.
    for (const auto& name : dir_.List()) ::unlink(dir_.File(name).c_str());
    WriteFile(dir_.File("scen.ini"), text);
    if (older) WriteFile(dir_.File("scen.bak"), "older");
    // The lock file's, then the new scenario's temporary.
    testing_support::TheSystem().SetFaultPlan({testing_support::Call::OpenWrite, 2, ENOSPC, false});
    // The exit code is the number of the run-time error in the report.
    EXPECT_EQ(Run({dir_.File("scen.ini")}, "\r"), 101);
    EXPECT_EQ(report_, "Fortix: run-time error 101 (disk write error) while creating " +
                           dir_.File("scen.ini") + ": " + std::strerror(ENOSPC) +
                           "\nYour scenario " + dir_.File("scen.ini") +
                           " is back under its own name, unchanged.\n");
    EXPECT_EQ(ReadFile(dir_.File("scen.ini")), text);
    if (older) {
      EXPECT_EQ(ReadFile(dir_.File("scen.bak")), "older");
    }
    // The folder must look as it did before the run: no lock file, no temporary, and no backup
    // that was not there already.
    const std::vector<std::string> left = older ? std::vector<std::string>{"scen.bak", "scen.ini"}
                                                : std::vector<std::string>{"scen.ini"};
    EXPECT_EQ(dir_.List(), left);
  }
}

// Out of descriptors (ulimit -n) when the older backup is looked at: that is the error, not a
// backup taken for missing and a rename that then finds the name taken.
TEST_F(DriverTest, AnOlderBackupThatCannotBeOpenedReportsTheOpensOwnError) {
  const std::string text = "Player=Blue\r\n[Structures]\r\n1=Red,GUN,256,65\r\n";
  WriteFile(dir_.File("scen.ini"), text);
  WriteFile(dir_.File("scen.bak"), "older");
  // The scenario's check, its hold, then the older backup's check.
  testing_support::TheSystem().SetFaultPlan({testing_support::Call::OpenRead, 3, EMFILE, false});
  EXPECT_EQ(Run({dir_.File("scen.ini")}, "\r"), 4) << report_;
  // rfind with position 0 can match at the start only, so this tests the beginning of the report
  // and leaves the system's wording after the colon open.
  EXPECT_EQ(report_.rfind("Fortix: run-time error 4 (too many open files) while opening " +
                              dir_.File("scen.bak") + ": ",
                          0),
            0u)
      << report_;
  EXPECT_EQ(ReadFile(dir_.File("scen.ini")), text);
  // The older backup still has its own name and contents, so the failed look at it did not lead to
  // a rename.
  EXPECT_EQ(ReadFile(dir_.File("scen.bak")), "older");
}

TEST_F(DriverTest, WithoutLocksTheRunGoesOnAsBefore) {
  const std::string text = "Player=Blue\r\n[Structures]\r\n1=Red,GUN,256,65\r\n";
  WriteFile(dir_.File("scen.ini"), text);
  // The lock call itself fails with ENOLCK, as on a file system without locking. The run still has
  // to finish with code 0 and leave the original text in scen.bak.
  testing_support::TheSystem().SetFaultPlan({testing_support::Call::Lock, 1, ENOLCK, true});
  EXPECT_EQ(Run({dir_.File("scen.ini")}, "\r"), 0) << report_;
  EXPECT_EQ(ReadFile(dir_.File("scen.bak")), text);
}

TEST_F(DriverTest, ANameTooLongForItsTemporaryIsRefusedBeforeAnythingIsTouched) {
  // Folders nested until the scenario's path is a few characters short of the limit: the
  // scenario itself can be opened, a temporary beside it could not.
  std::string folder = dir_.Path();
  // 200 characters fit within the usual limit of 255 for one component, so it is the length of the
  // whole path that counts.
  const std::string part(200, 'f');
  // Each round adds 201 characters and makes that folder, as mkdir creates one level at a time.
  // The loop stops while at least 7 characters are still free for the scenario's own name.
  while (folder.size() + part.size() + 1 + 12 < PATH_MAX - 4) {
    folder += "/" + part;
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  }
  // Fills the path up to PATH_MAX - 5 characters with ".ini" included, whatever the folder's
  // length: 4091 where PATH_MAX is 4096. That fits with its closing null, but leaves too little
  // for a longer name beside it.
  const std::string name = folder + "/" + std::string(PATH_MAX - 5 - folder.size() - 1 - 4, 's');
  const std::string scenarioName = name + ".ini";
  ASSERT_LT(scenarioName.size(), static_cast<std::size_t>(PATH_MAX));
  WriteFile(scenarioName, "Player=Blue\r\n[Structures]\r\n1=Red,GUN,256,65\r\n");
  EXPECT_EQ(Run({scenarioName}, "\r"), 1);
  EXPECT_NE(TheConsole().TranscriptSinceClear().find(
                scenarioName + " cannot be rewritten: its name is too long for a temporary file "
                               "beside it\n"),
            std::string::npos);
  EXPECT_EQ(ReadFile(scenarioName), "Player=Blue\r\n[Structures]\r\n1=Red,GUN,256,65\r\n");
  // No backup exists, so the refusal came before the scenario was renamed.
  EXPECT_FALSE(testing_support::Exists(name + ".bak"));
}

}  // namespace
