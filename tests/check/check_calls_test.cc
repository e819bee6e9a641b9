// The check in-process, through the file layer's seam: it only ever opens, reads and closes, and
// a file that fails half-way is reported with its error number while the next is still checked.
#include <string>
#include <vector>

#include "check/check_command.h"
#include "platform/files/sys.h"
#include "test_support.h"

namespace {

namespace sys = platform::sys;
using testing_support::Call;
using testing_support::LoggedCall;
using testing_support::TempDir;

// From the program's start-up state: nothing named, so no report says where a scenario is.
class CheckCalls : public testing_support::ProgramStateTest {};
using testing_support::WriteFile;

// Count=2 asks for keys 000 and 001, but the section has 000 alone, so a check of this text gives
// exactly one error. It is reported on the Count line, the ninth of the file.
const std::string Scenario =
    "[Basic]\r\nPlayer=GoodGuy\r\n[Structures]\r\n001=BadGuy,WEAP,256,500,0,None\r\n"
    "[Triggers]\r\nbuild=Time,Production,1,BadGuy,None,0\r\n"
    "[Base]\r\n000=WEAP,117453824\r\nCount=2\r\n";

struct Outcome {
  int ExitCode;
  std::string Out, Err;
};
// Runs the check inside the test process, so a call log or a fault plan set on TheSystem() before
// it acts on the check's own file calls. Both streams are captured first and collected after the
// run.
Outcome Check(const std::vector<std::string>& files) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = check::RunCheck({false, files}, testing_support::TheSystem());
  std::string out = ::testing::internal::GetCapturedStdout();
  return {code, out, ::testing::internal::GetCapturedStderr()};
}

TEST_F(CheckCalls, OnlyOpensReadsAndCloses) {
  const TempDir& dir = dir_;
  WriteFile(dir.File("a.ini"), Scenario);
  std::vector<LoggedCall> log;
  testing_support::TheSystem().SetCallLog(&log);
  // The missing file stands between two readable ones, so the log also covers a failed open and
  // the work that follows it. Its error number 2 becomes the exit code.
  const Outcome outcome = Check({dir.File("a.ini"), dir.File("missing.ini"), dir.File("a.ini")});
  testing_support::TheSystem().SetCallLog(nullptr);
  EXPECT_EQ(outcome.ExitCode, 2);
  // With an empty log the loop below would pass without having tested anything.
  ASSERT_FALSE(log.empty());
  for (const LoggedCall& call : log) {
    const bool reading = call.Kind == Call::OpenRead || call.Kind == Call::Read ||
                         call.Kind == Call::Seek || call.Kind == Call::Stat ||
                         call.Kind == Call::Close;
    EXPECT_TRUE(reading) << static_cast<int>(call.Kind) << " " << call.Target;
  }
}

TEST_F(CheckCalls, AFileThatFailsHalfWayGivesItsErrorNumberAndTheNextIsChecked) {
  const TempDir& dir = dir_;
  WriteFile(dir.File("a.ini"), Scenario);
  WriteFile(dir.File("b.ini"), Scenario);
  testing_support::TheSystem().SetFaultPlan({Call::Read, 1, EIO});
  const Outcome outcome = Check({dir.File("a.ini"), dir.File("b.ini")});
  testing_support::TheSystem().ClearFaultPlan();
  // The disk read error's number wins over the 1 that b.ini's finding alone would give.
  EXPECT_EQ(outcome.ExitCode, 100);
  EXPECT_EQ(outcome.Err, "Fortix: run-time error 100 (disk read error) while reading " +
                             dir.File("a.ini") + ": " + sys::ErrorText(EIO) + "\n");
  // a.ini has no line of its own here, since its failure went to stderr, but the summary still
  // counts it.
  EXPECT_EQ(outcome.Out, dir.File("b.ini") +
                             ":9: error: [Base] 001: missing: Count=2 makes the game read keys "
                             "000 to 001, and it gets nothing it can use here; the mission may "
                             "crash\n"
                             "  add the key 001 or set Count=1\n" +
                             dir.File("b.ini") + ": 1 error\n" +
                             "2 files checked: 0 clean, 1 with problems, 1 not readable\n");
}

}  // namespace
