/*
 * Checks how a run ends after a failed file operation, a Ctrl-C or a source changed by another
 * program: the exit code and the exact words of the report. Ending runs a call that ends the run
 * and hands back the RunEnded, whose code and text are then compared. The scenario's names and its
 * place are state outside the tests, set through SetScenarioNames and SetScenarioPlace, and a
 * known place adds a line to the report. A test must therefore set both before it ends a run whose
 * report names the scenario.
 */
#include "platform/run_end.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "platform/handler_state.h"
#include "test_support.h"

namespace platform {
namespace {

using testing_support::Ending;
using testing_support::WriteFile;

class RunEndTest : public ::testing::Test {
 protected:
  // Unknown is the place that adds no line to a report, so a place left by one test cannot
  // lengthen the next one's text. The names are not reset here, so a test that depends on them
  // sets its own.
  void SetUp() override { SetScenarioPlace(ScenarioPlace::Unknown); }
  void TearDown() override { SetScenarioPlace(ScenarioPlace::Unknown); }
};

TEST_F(RunEndTest, ErrorNumbers) {
  struct Case {
    int err;
    FileOp op;
    int want;
  };
  // The number depends on the operation as well as on errno. EIO gives 100 for a read, 101 for a
  // write, flush or close, and 5 for an open, rename or delete. EINVAL likewise gives 100 for a
  // read but 5 for an open.
  const Case cases[] = {
      {ENOENT, FileOp::OpenRead, 2},
      {ENOENT, FileOp::Rename, 2},
      {ENOENT, FileOp::OpenWrite, 3},  // creating a file can only miss its folder
      {ENOTDIR, FileOp::OpenRead, 3},
      {ENAMETOOLONG, FileOp::OpenWrite, 3},
      {ELOOP, FileOp::OpenRead, 3},
      {EMFILE, FileOp::OpenRead, 4},
      {ENFILE, FileOp::OpenWrite, 4},
      {EACCES, FileOp::OpenRead, 5},
      {EPERM, FileOp::Delete, 5},
      {EROFS, FileOp::OpenWrite, 5},
      {EEXIST, FileOp::Rename, 5},
      {EISDIR, FileOp::OpenRead, 5},
      {ENODEV, FileOp::OpenRead, 5},
      {ENXIO, FileOp::OpenRead, 5},
      {EBUSY, FileOp::Delete, 5},
      {ETXTBSY, FileOp::OpenWrite, 5},
      {EBADF, FileOp::Read, 6},
      {EBADF, FileOp::Write, 6},
      {ENOMEM, FileOp::Read, 8},
      {EXDEV, FileOp::Rename, 17},
      {ENOSPC, FileOp::Write, 101},
      {EDQUOT, FileOp::Flush, 101},
      {EFBIG, FileOp::Write, 101},
      {ENOSPC, FileOp::Close, 101},
      {EIO, FileOp::Read, 100},
      {EIO, FileOp::KeyRead, 100},
      {EIO, FileOp::Write, 101},
      {EIO, FileOp::Flush, 101},
      {EIO, FileOp::Close, 101},  // a write error the kernel deferred to close
      {EIO, FileOp::ConsoleWrite, 101},
      {EIO, FileOp::OpenRead, 5},
      {EIO, FileOp::Rename, 5},
      {EIO, FileOp::Delete, 5},
      {EPIPE, FileOp::ConsoleWrite, 101},
      {EINVAL, FileOp::Read, 100},
      {EINVAL, FileOp::OpenWrite, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(std::strerror(c.err)) + ", op " + std::to_string(int(c.op)));
    EXPECT_EQ(ErrorNumber(c.err, c.op), c.want);
  }
}

TEST_F(RunEndTest, RunTimeErrorReports) {
  struct Case {
    const char* name;
    int err;
    FileOp op;
    const char* file;
    ScenarioPlace place;
    std::string want;
  };
  // A report gives the number with its meaning, the operation, the file and the system's own
  // words, which here are those of the GNU C library. The operation's wording follows the FileOp,
  // so ENOENT is "while opening" with number 2 for a read and "while creating" with number 3 for a
  // write. The console's operations name the screen or the keyboard and put the file in brackets.
  const Case cases[] = {
      {"write", ENOSPC, FileOp::Write, "scen.ini", ScenarioPlace::Unknown,
       "Fortix: run-time error 101 (disk write error) while writing scen.ini: No space left on "
       "device\n"},
      {"with whereabouts", ENOENT, FileOp::OpenRead, "scen.bak", ScenarioPlace::InBackup,
       "Fortix: run-time error 2 (file not found) while opening scen.bak: No such file or "
       "directory\nYour scenario is safe as scen.bak; rename it to scen.ini to use it again.\n"},
      {"create", ENOENT, FileOp::OpenWrite, "x/scen.ini", ScenarioPlace::Unknown,
       "Fortix: run-time error 3 (path not found) while creating x/scen.ini: No such file or "
       "directory\n"},
      {"read", EIO, FileOp::Read, "a.bak", ScenarioPlace::Unknown,
       "Fortix: run-time error 100 (disk read error) while reading a.bak: Input/output error\n"},
      {"too many", EMFILE, FileOp::OpenRead, "a", ScenarioPlace::Unknown,
       "Fortix: run-time error 4 (too many open files) while opening a: Too many open files\n"},
      {"handle", EBADF, FileOp::Close, "a", ScenarioPlace::Unknown,
       "Fortix: run-time error 6 (invalid file handle) while closing a: Bad file descriptor\n"},
      {"memory", ENOMEM, FileOp::Read, "a", ScenarioPlace::Unknown,
       "Fortix: run-time error 8 (not enough memory) while reading a: Cannot allocate memory\n"},
      {"device", EXDEV, FileOp::Rename, "a", ScenarioPlace::Unknown,
       "Fortix: run-time error 17 (not same device) while renaming a: Invalid cross-device "
       "link\n"},
      {"flush", EIO, FileOp::Flush, "a", ScenarioPlace::Unknown,
       "Fortix: run-time error 101 (disk write error) while flushing a: Input/output error\n"},
      {"delete", EACCES, FileOp::Delete, "a", ScenarioPlace::Unknown,
       "Fortix: run-time error 5 (file access denied) while deleting a: Permission denied\n"},
      {"screen", EPIPE, FileOp::ConsoleWrite, "standard output", ScenarioPlace::Unknown,
       "Fortix: run-time error 101 (disk write error) while writing to the screen (standard "
       "output): Broken pipe\n"},
      {"keyboard", EIO, FileOp::KeyRead, "standard input", ScenarioPlace::Unknown,
       "Fortix: run-time error 100 (disk read error) while reading the keyboard (standard "
       "input): Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetScenarioNames("scen.ini", "scen.bak");
    SetScenarioPlace(c.place);
    RunEnded ended = Ending([&] { RunTimeError(c.err, c.op, c.file); });
    // The exit code is the error number itself, so the table needs no column for it.
    EXPECT_EQ(ended.ExitCode, ErrorNumber(c.err, c.op));
    EXPECT_EQ(ended.Report(), c.want);
    // Handed up as a FileError, the same failure reports the same.
    RunEnded handed = Ending([&] { RunTimeError(FileError(c.err), c.op, c.file); });
    EXPECT_EQ(handed.ExitCode, ended.ExitCode);
    EXPECT_EQ(handed.Report(), c.want);
  }
}

TEST_F(RunEndTest, Break) {
  SetScenarioNames("scen.ini", "scen.bak");
  SetScenarioPlace(ScenarioPlace::InBackup);
  // A break has no error number and exits with 255, but its report carries the same line about the
  // scenario as a run-time error's.
  RunEnded brk = Ending([] { BreakRun(); });
  EXPECT_EQ(brk.ExitCode, 255);
  EXPECT_EQ(brk.Report(),
            "Fortix: stopped by Ctrl-C.\n"
            "Your scenario is safe as scen.bak; rename it to scen.ini to use it again.\n");
  // The names are still set, so this shows that the place alone decides whether the second line
  // appears.
  SetScenarioPlace(ScenarioPlace::Unknown);
  EXPECT_EQ(Ending([] { BreakRun(); }).Report(), "Fortix: stopped by Ctrl-C.\n");
}

// Every place the scenario can be in has its own line, and a changed backup says so.
// A long Windows path is up to 32,767 UTF-16 units, three bytes each in UTF-8: the handlers keep
// such names whole, and a name they could not keep is refused, never cut.
TEST_F(RunEndTest, TheHandlersKeepEveryNameWholeOrRefuseIt) {
  const std::string folder = "C:\\" + std::string(32000, 'a') + "\\";
  std::string deep;
  // 8,000 rounds of 4 bytes make 32,000 bytes but only 16,000 UTF-16 units, so a limit counted in
  // units would not measure the bytes to be kept.
  for (int i = 0; i < 32000 / 4; ++i) deep += "\u20ac\\";  // 3 bytes and a separator
  // Without its last separator the path is 3 + 31,999 bytes, and the file names below join
  // straight on to the last euro sign.
  const std::string longest = "C:\\" + deep.substr(0, deep.size() - 1);
  for (const std::string& at : {folder, longest}) {
    // Stops the test on a refusal, since the comparisons below would then read the names of an
    // earlier call.
    ASSERT_TRUE(SetScenarioNames(at + "scen.ini", at + "scen.bak", at + "scen.bak.fortix-older"));
    EXPECT_EQ(handlerState.ScenarioName, at + "scen.ini");
    EXPECT_EQ(handlerState.BackupName, at + "scen.bak");
    EXPECT_EQ(handlerState.OlderName, at + "scen.bak.fortix-older");
  }
  // Exactly SignalNameRoom bytes is already too many, so a name that is kept has to be shorter
  // than that.
  const std::string tooLong(SignalNameRoom, 'a');
  // One overlong name in any of the three positions refuses the whole call.
  EXPECT_FALSE(SetScenarioNames(tooLong, "scen.bak"));
  EXPECT_FALSE(SetScenarioNames("scen.ini", tooLong));
  EXPECT_FALSE(SetScenarioNames("scen.ini", "scen.bak", tooLong));
  // The second and third calls above pass a good "scen.ini" first, so this would fail if names
  // were stored one by one before all had been checked. The expected value is from the loop's last
  // round.
  EXPECT_EQ(handlerState.ScenarioName, longest + "scen.ini") << "a refused name changes nothing";
}

TEST_F(RunEndTest, WhereaboutsAndAChangedSource) {
  SetScenarioNames("maps/a.ini", "maps/a.bak");
  struct Case {
    ScenarioPlace place;
    std::string want;
  };
  // Unknown gives an empty text, and the sentences carry no newline, which the reports add.
  // BackupRemoved has no row here; its wording is checked in the last report of this test.
  const Case cases[] = {
      {ScenarioPlace::Unknown, ""},
      {ScenarioPlace::Untouched, "Your scenario maps/a.ini has not been changed."},
      {ScenarioPlace::InBackup,
       "Your scenario is safe as maps/a.bak; rename it to maps/a.ini to use it again."},
      {ScenarioPlace::BackInPlace, "Your scenario maps/a.ini is back under its own name, unchanged."},
      {ScenarioPlace::Rewritten, "The new scenario is maps/a.ini; the old one is kept as maps/a.bak."},
      {ScenarioPlace::BackupChanged,
       "Nothing has been written. Your scenario is maps/a.bak as the other program left it; "
       "rename it to maps/a.ini to use it again."},
  };
  for (const Case& c : cases) {
    SetScenarioPlace(c.place);
    EXPECT_EQ(ScenarioWhereabouts(), c.want);
  }
  // Real files are needed from here on, because the report depends on whether the backup still
  // exists. The .ini is never created, which the last report relies on when it says that it does
  // not exist.
  testing_support::TempDir dir;
  const std::string ini = dir.File("a.ini"), bak = dir.File("a.bak");
  SetScenarioNames(ini, bak);
  WriteFile(bak, "changed");
  SetScenarioPlace(ScenarioPlace::InBackup);
  // The place is InBackup when this starts, yet the report speaks of a changed backup:
  // SourceChanged moves the place on before the text is made. The phrase passed in goes into the
  // report word for word.
  RunEnded changed = Ending([&] {
    SourceChanged(testing_support::TheSystem(), bak, "while the list was shown");
  });
  // No errno is involved, but the run ends with the same number and meaning as a denied access.
  EXPECT_EQ(changed.ExitCode, 5);
  EXPECT_EQ(changed.Report(),
            "Fortix: run-time error 5 (file access denied) while reading " + bak +
                ": another program changed it while the list was shown\nNothing has been "
                "written. Your scenario is " + bak + " as the other program left it; rename "
                "it to " + ini + " to use it again.\n");
  EXPECT_EQ(CurrentScenarioPlace(), ScenarioPlace::BackupChanged);

  // Gone: the report says so, and does not send the user to a file that is not there.
  ::unlink(bak.c_str());
  // The first SourceChanged left the place at BackupChanged, so it is set back to give the second
  // call the same start. Only the missing file differs now.
  SetScenarioPlace(ScenarioPlace::InBackup);
  RunEnded removed = Ending([&] {
    SourceChanged(testing_support::TheSystem(), bak, "while the list was shown");
  });
  EXPECT_EQ(removed.ExitCode, 5);
  EXPECT_EQ(removed.Report(),
            "Fortix: run-time error 5 (file access denied) while reading " + bak +
                ": another program removed it while the list was shown\nNothing has been "
                "written. Your scenario was " + bak + ", which another program has removed "
                "or renamed; " + ini + " does not exist.\n");
  // The place tells removal from change, so anything that asks for the whereabouts later does not
  // advise renaming a file that is gone.
  EXPECT_EQ(CurrentScenarioPlace(), ScenarioPlace::BackupRemoved);
}

}  // namespace
}  // namespace platform
