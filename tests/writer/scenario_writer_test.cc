/*
 * Checks, byte for byte, how a scenario is rewritten from its backup: the [Base] section is
 * replaced, other lines are carried over and a banner with the entry count goes on top. Most tests
 * go through the fixture's Rewrite, which sets up a fresh scenario, writes the backup, binds both
 * files, fills the table and numbering, runs the writer and returns the new bytes. The tests on
 * permissions, name clashes and measuring do those steps themselves, since they need a different
 * starting state or must look at the writer between them.
 */
#include "writer/scenario_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/console/transcript.h"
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

// One table row in short form; Rewrite gives each the owner "GOOD", which never shows in the
// expected entries.
struct Structure {
  const char* Code;
  // Written out as (Cell / 64) << 24 plus (Cell % 64) << 8. For 1234 that is row 19, column 18: 19
  // * 16777216 + 18 * 256 = 318771712. Cell -1 gives row 0, column -1, hence -256.
  std::int16_t Cell;
  // Only rows with this set get an entry, a number and a place in the banner's count.
  bool Rebuild;
};

// The banner for a count of zero, compared exactly, so the run of spaces after the version counts
// too. BannerFor searches it for "added 0"; changing that wording means changing the search as
// well.
const std::string Banner0 =
    "; !\r\n"
    "; ! This file has been processed by Fortix v1.00                 \r\n"
    "; ! Fortix added 0 lines in the [Base] section\r\n"
    "; ! Get your copy of Fortix at: " FORTIX_HOMEPAGE "\r\n"
    "; !\r\n";

std::string BannerFor(int count) {
  std::string banner = Banner0;
  // Replaces the seven characters of "added 0", so a count of 12 simply makes the line one
  // character longer.
  banner.replace(banner.find("added 0"), 7, "added " + std::to_string(count));
  return banner;
}

class WriterTest : public testing_support::ProgramStateTest {
 protected:
  // Runs the rewrite of `backup` with the given table, numbered as a fresh list numbers it;
  // returns the new scenario's bytes.
  std::string Rewrite(const std::string& backup, const std::vector<Structure>& table) {
    return Rewrite(backup, table, {}, {});
  }
  // The same with kept entries after the table's rows, and the old section's order over them.
  std::string Rewrite(const std::string& backup, const std::vector<Structure>& table,
                      const std::vector<scenario::KeptEntry>& kept,
                      const std::vector<std::int64_t>& oldRows) {
    // Starting from a new scenario keeps rows of an earlier call out of the table, so one test can
    // call Rewrite repeatedly. References obtained from S() before this point dangle afterwards.
    NewScenario();
    ::unlink(S().Name.c_str());
    WriteFile(S().BackupName, backup);
    BindFiles();
    std::vector<std::uint8_t> marked;
    for (const auto& s : table) {
      S().Table.push_back({"GOOD", s.Code, s.Cell});
      marked.push_back(s.Rebuild);
    }
    S().Kept = kept;
    // Flags run over the table's rows and then the kept entries. The loop has set the first group;
    // resize appends a true for each kept entry, so those are always written.
    marked.resize(table.size() + kept.size(), true);
    S().Order.Start(marked, oldRows);
    writer::WriteScenario(S(), FORTIX_HOMEPAGE);
    EXPECT_EQ(ReadFile(S().BackupName), backup) << "the backup is only read";
    return ReadFile(S().Name);
  }
  // As the backup leaves them.
  void BindFiles() {
    S().Backup.Bind(testing_support::TheSystem(), S().BackupName);
    S().Output.Bind(testing_support::TheSystem(), S().Name);
  }
  // A new run's scenario, named as the driver names it.
  void NewScenario() {
    scenario_ = std::make_unique<scenario::Scenario>();
    scenario_->Name = dir_.File("scen.ini");
    scenario_->BackupName = dir_.File("scen.bak");
  }
  // Tests that call the writer directly, without Rewrite, need a scenario already in place, as S()
  // dereferences the pointer unchecked.
  void SetUp() override {
    ProgramStateTest::SetUp();
    NewScenario();
  }
  scenario::Scenario& S() { return *scenario_; }
  std::unique_ptr<scenario::Scenario> scenario_;
};

TEST_F(WriterTest, ReplacesTheSectionAndNumbersEntriesDownToZero) {
  std::string backup =
      "[Basic]\r\nPlayer=Blue\r\n[Base]\r\n000=GUN,1\r\nCount=1\r\n\r\n\r\n[Terrain]\r\nx=1\r\n";
  // Entries follow table order while their numbers count down: two marked rows give PROC 001 and
  // FACT 000, and the unmarked WEAP uses up no number. Of the two empty lines after the old
  // section, neither survives; the one in the result is the writer's own.
  std::string got = Rewrite(backup, {{"PROC", 1234, true}, {"WEAP", 5, false}, {"FACT", 2000, true}});
  EXPECT_EQ(got, BannerFor(2) +
                     "[Basic]\r\nPlayer=Blue\r\n"
                     "[Base]\r\n001=PROC,318771712\r\n000=FACT,520097792\r\nCount=2\r\n"
                     "\r\n[Terrain]\r\nx=1\r\n");
}

TEST_F(WriterTest, EntriesStandUnderTheirPlacesAndKeptOnesAsWritten) {
  // Rows: PROC, WEAP (not marked), FACT, then the kept GUN and SBAG; the game read FACT, GUN,
  // SBAG and PROC in that order.
  std::string got = Rewrite("[Base]\r\n000=FACT,520097792\r\n[X]\r\n",
                            {{"PROC", 1234, true}, {"WEAP", 5, false}, {"FACT", 2000, true}},
                            {{"GUN", "100000000", 481}, {"SBAG ", " 7 ; seven", 0}}, {2, 3, 4, 0});
  EXPECT_EQ(got, BannerFor(4) +
                     "[Base]\r\n003=PROC,318771712\r\n002=SBAG , 7 ; seven\r\n001=GUN,100000000\r\n"
                     "000=FACT,520097792\r\nCount=4\r\n\r\n[X]\r\n");
}

TEST_F(WriterTest, SectionShapes) {
  struct Case {
    const char* Name;
    std::string Backup;
    std::vector<Structure> Table;
    std::string Want;  // after the banner
  };
  // Each case isolates one rule for finding the old section: it runs from the first matching
  // header to the next section header, whatever lies between, and without a header the new section
  // goes at the end. A last line lacking a line end gains one.
  const std::vector<Case> cases = {
      {"no entry marked", "[Base]\r\n", {{"GUN", 1, false}}, "[Base]\r\nCount=0\r\n\r\n"},
      {"one entry is numbered 000", "[Base]\r\n", {{"GUN", 1, true}},
       "[Base]\r\n000=GUN,256\r\nCount=1\r\n\r\n"},
      {"empty code and negative cell", "[Base]\r\n", {{"", 1234, true}, {"SAM", -1, true}},
       "[Base]\r\n001=,318771712\r\n000=SAM,-256\r\nCount=2\r\n\r\n"},
      {"no header: section after the last line", "[Map]\r\nA=1\r\nlast", {{"GUN", 0, true}},
       "[Map]\r\nA=1\r\nlast\r\n[Base]\r\n000=GUN,0\r\nCount=1\r\n\r\n"},
      {"old section is the last one", "[Map]\r\n[Base]\r\n000=GUN,0\r\nCount=1", {},
       "[Map]\r\n[Base]\r\nCount=0\r\n\r\n"},
      {"header is the last line", "[Map]\r\n[bAsE]", {}, "[Map]\r\n[Base]\r\nCount=0\r\n\r\n"},
      {"empty line after the header does not end the skip", "[Base]\r\n\r\n001=X,1\r\n[Next]\r\n", {},
       "[Base]\r\nCount=0\r\n\r\n[Next]\r\n"},
      {"header with text after it", "[base] ; old\r\nold\r\n[N]\r\n", {},
       "[Base]\r\nCount=0\r\n\r\n[N]\r\n"},
      {"a line that only mentions it is copied", "x [base] y\r\nold\r\n[N]\r\n", {},
       "x [base] y\r\nold\r\n[N]\r\n[Base]\r\nCount=0\r\n\r\n"},
      {"banner lines before the header dropped, after it kept",
       "; ! old banner\r\n[A]\r\n; !x\r\n[Base]\r\n[B]\r\n; ! kept\r\n[Base]\r\n", {},
       "[A]\r\n[Base]\r\nCount=0\r\n\r\n[B]\r\n; ! kept\r\n[Base]\r\n"},
      {"only the first section is replaced", "[Base]\r\n1=a\r\n[X]\r\n[Base]\r\n2=b\r\n", {},
       "[Base]\r\nCount=0\r\n\r\n[X]\r\n[Base]\r\n2=b\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // SetUp runs once per test, not once per case, so the loop has to reset the shared state
    // itself.
    testing_support::ResetPlatformState();
    std::string got = Rewrite(c.Backup, c.Table);
    int marked = 0;
    for (const auto& s : c.Table) marked += s.Rebuild;
    EXPECT_EQ(got, BannerFor(marked) + c.Want);
  }
}

TEST_F(WriterTest, AnEarlierRunsOutputIsRewrittenCleanly) {
  std::string first = Rewrite("[Structures]\r\n1=Red,GUN,256,65\r\n[Base]\r\n[Waypoints]\r\n",
                              {{"GUN", 65, true}});
  testing_support::ResetPlatformState();
  // Feeding the first result back in shows that banners and empty lines do not pile up: the old
  // banner is dropped, and the separator goes with the old section before a new one is written.
  std::string second = Rewrite(first, {{"GUN", 65, false}});
  EXPECT_EQ(second, Banner0 + "[Structures]\r\n1=Red,GUN,256,65\r\n[Base]\r\nCount=0\r\n\r\n"
                              "[Waypoints]\r\n");
}

TEST_F(WriterTest, LinesThatOnlyMentionTheSectionAreCopied) {
  std::string backup =
      "; see [Base] below\r\nNote=the [Base] list\r\n[Base]\r\n000=GUN,0\r\n[End]\r\n";
  EXPECT_EQ(Rewrite(backup, {}), Banner0 + "; see [Base] below\r\nNote=the [Base] list\r\n"
                                           "[Base]\r\nCount=0\r\n\r\n[End]\r\n");
}

TEST(OldBaseHeader, IsALineThatBeginsWithIt) {
  struct Case {
    const char* Line;
    bool Header;
  };
  // The match ignores case and whatever follows the bracket, but must start at the first
  // character, so even leading spaces rule a line out.
  const Case cases[] = {
      {"[Base]", true},           {"[BASE]", true},          {"[base] ; old", true},
      {"[Base]=", true},          {"  [base] ; old", false}, {"; [Base]", false},
      {"Comment=[Base]", false},  {"a,b=[base]", false},     {"[Bas]", false},
      {"", false},                {"[Basic] ; see [Base]", false},
      {"Note: see [Base] below", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(writer::IsOldBaseHeader(c.Line), c.Header);
  }
}

TEST_F(WriterTest, LongLinesAreCopiedWhole) {
  // At 100005 characters, the line would expose a fixed-size line buffer by being cut or split. It
  // appears both before and after the section, as the two stretches are copied separately.
  std::string longLine = "Text=" + std::string(100000, 'x');
  std::string got = Rewrite("[Map]\r\n" + longLine + "\r\n[Base]\r\n[Tail]\r\n" + longLine, {});
  EXPECT_EQ(got, Banner0 + "[Map]\r\n" + longLine + "\r\n[Base]\r\nCount=0\r\n\r\n[Tail]\r\n" +
                     longLine + "\r\n");
}

TEST_F(WriterTest, KeepsThePermissionBitsOfTheScenario) {
  WriteFile(S().BackupName, "[Base]\r\n");
  // The mode is set on the backup, since no scenario file exists yet from which the writer could
  // take it.
  ASSERT_EQ(::chmod(S().BackupName.c_str(), 0640), 0);
  BindFiles();
  writer::WriteScenario(S(), FORTIX_HOMEPAGE);
  struct stat st;
  ASSERT_EQ(::stat(S().Name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // An exact listing also shows that no temporary file stays behind after a successful write.
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{"scen.bak", "scen.ini"}));
}

TEST_F(WriterTest, NeverReplacesAFileThatAppearedUnderTheScenariosName) {
  WriteFile(S().BackupName, "[Base]\r\n");
  WriteFile(S().Name, "someone else's file");
  BindFiles();
  try {
    writer::WriteScenario(S(), FORTIX_HOMEPAGE);
    // FAIL returns from the test, so the checks below run only once RunEnded has been caught.
    FAIL() << "the rewrite must not succeed";
  } catch (const platform::RunEnded& end) {
    EXPECT_EQ(end.ExitCode, 5);
    EXPECT_NE(end.Report().find("scen.ini"), std::string::npos) << end.Report();
  }
  EXPECT_EQ(ReadFile(S().Name), "someone else's file");
  EXPECT_EQ(ReadFile(S().BackupName), "[Base]\r\n");
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{"scen.bak", "scen.ini"})) << "no temporary left";
}

// The measure goes by the writer's own steps: what it finds is what the rewrite writes, with or
// without the banner, and a measure that has seen enough stops with the file's first bytes.
TEST_F(WriterTest, AMeasureFindsTheBytesTheRewriteWrites) {
  // The inputs cover a plain file, one with an old banner and unfinished last line, mixed line
  // ends with a very long line, a missing section and an empty file.
  const std::string backups[] = {
      "[Basic]\r\nPlayer=Blue\r\n[Base]\r\n000=GUN,1\r\nCount=1\r\n\r\n[Terrain]\r\nx=1\r\n",
      BannerFor(3) + "[Map]\r\n; ! dropped\r\n[base] ; old\r\n001=X,2\r\n[Tail]\r\n; ! kept",
      "lf\nonly\n[Base]\ncr\ralone\r[Next]\n" + std::string(300000, 'y') + "\n",
      "no base section at all",
      "",
  };
  for (const std::string& backup : backups) {
    SCOPED_TRACE(backup.substr(0, 40));
    for (const bool banner : {true, false}) {
      NewScenario();
      ::unlink(S().Name.c_str());
      WriteFile(S().BackupName, backup);
      BindFiles();
      S().Table.push_back({"GOOD", "PROC", 1234});
      const std::uint8_t marked[] = {1};
      S().Order.Start(marked);
      // The limit of 1048576 bytes exceeds every input here, the largest being just over 300000,
      // so this measure must be complete and its Head must hold the whole result.
      const writer::RewriteMeasure measure =
          writer::MeasureScenario(S(), FORTIX_HOMEPAGE, std::size_t{1} << 20);
      const std::int64_t written = writer::WriteScenario(S(), FORTIX_HOMEPAGE, banner);
      const std::string file = ReadFile(S().Name);
      EXPECT_TRUE(measure.Complete);
      EXPECT_EQ(written, static_cast<std::int64_t>(file.size()));
      EXPECT_EQ(measure.BannerBytes, static_cast<std::int64_t>(BannerFor(1).size()));
      // Bytes and Head include the banner even when the rewrite leaves it out, so it is subtracted
      // before comparing.
      EXPECT_EQ(measure.Bytes - (banner ? 0 : measure.BannerBytes), written);
      EXPECT_EQ(banner ? measure.Head : measure.Head.substr(measure.BannerBytes), file);

      // The limit counts bytes beyond the banner. Only the input with 300000 y's passes 100; the
      // first one, for example, comes to 77 and is still measured completely.
      const writer::RewriteMeasure part = writer::MeasureScenario(S(), FORTIX_HOMEPAGE, 100);
      if (measure.Bytes > measure.BannerBytes + 100) {
        EXPECT_FALSE(part.Complete);
        EXPECT_EQ(part.Head, measure.Head.substr(0, part.Head.size()));
        // A stopped measure may overshoot the limit but not fall short, so the test sets a lower
        // bound and compares just the prefix that came back.
        EXPECT_GE(part.Head.size(), static_cast<std::size_t>(measure.BannerBytes) + 100);
      } else {
        EXPECT_TRUE(part.Complete);
        EXPECT_EQ(part.Head, measure.Head);
      }
    }
  }
}

TEST_F(WriterTest, PrintsNothing) {
  // What the run says about the rewrite is the driver's.
  Rewrite("[Base]\r\n", {});
  EXPECT_EQ(testing_support::TheConsole().TranscriptSinceClear(), "");
}

}  // namespace
