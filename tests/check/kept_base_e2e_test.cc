// A no-change Enter keeps of the old [Base] exactly what the game reads of it: the entries that
// `fortix --check --verbose` lists for the scenario, on the same cells and in the same order, are
// those it lists for the rewrite, however the old section is written. The check and the rewrite
// go by one reading of the game's rules, so every way the two could part is a row here.
#include <algorithm>
#include <string>
#include <vector>

#include "check/check_fixtures.h"
#include "check/scenario_view.h"
#include "platform/files/text_file.h"
#include "scenario/game_rules.h"
#include "test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunFortix;
using testing_support::TempDir;
using testing_support::WriteFile;

// The fixture's BadGuy structures stand on 500 (WEAP) and 65 (GUN); nothing stands on the cells
// 100, 2000 and 0.
std::string At(std::int64_t cell) { return std::to_string(scenario::CoordinateOfCell(cell)); }
const std::string W = At(500), G = At(65), C100 = At(100), C2000 = At(2000);

std::string Scenario(const std::string& base) {
  return check_fixtures::Basic + check_fixtures::Structures + check_fixtures::Triggers +
         "[Base]\r\n" + base;
}
std::string WithLineEnds(std::string text, const std::string& end) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += end.size())
    text.replace(at, 2, end);
  return text;
}

struct Listing {
  std::vector<std::int64_t> Cells;  // of the entries the game can use, up to where it stops
  std::size_t Shown = 0;            // the lines --verbose shows for them
};

// What --verbose lists, and the cells of those entries as the check takes them (a listing
// shows an off-grid entry as "off grid", not by its cell).
Listing Listed(const std::string& folder) {
  Listing listing;
  platform::LineReader file;
  file.Bind(testing_support::TheSystem(), folder + "/scen.ini");
  file.Open();
  const check::ScenarioView view = check::ReadScenarioView(file);
  file.Close();
  for (const check::BaseReading& entry : view.BaseEntries) {
    if (entry.Crashes()) break;
    listing.Cells.push_back(entry.Cell.Cell);
  }
  const std::string report =
      check_fixtures::Report(RunFortix(folder, {"--check", "--verbose", "scen.ini"}, ""));
  bool inList = false;
  for (std::size_t at = 0, end; at < report.size(); at = end + 1) {
    end = std::min(report.find('\n', at), report.size());
    const std::string line = report.substr(at, end - at);
    if (line.rfind("scen.ini: [Base] in rebuild order", 0) == 0) {
      inList = true;
    } else if (inList && line.rfind("  ", 0) == 0) {
      if (line.find("the mission may crash here") == std::string::npos) ++listing.Shown;
    } else {
      inList = false;
    }
  }
  return listing;
}

TEST(KeptBase, ANoChangeEnterKeepsWhatTheCheckListsInItsOrder) {
  struct Case {
    const char* Name;
    std::string Scenario;
    std::vector<std::int64_t> Cells;  // what the game reads, as a check of the row itself
  } cases[] = {
      {"as Fortix writes it",
       Scenario("001=WEAP," + W + "\r\n000=GUN," + G + "\r\nCount=2\r\n"),
       {65, 500}},
      {"a hand-set order",
       Scenario("000=WEAP," + W + "\r\n001=GUN," + G + "\r\nCount=2\r\n"),
       {500, 65}},
      {"entries on empty cells",
       Scenario("000=SILO," + C100 + "\r\n001=WEAP," + W + "\r\n002=PROC," + C2000 +
                "\r\nCount=3\r\n"),
       {100, 500, 2000}},
      {"a short line the game reads",
       Scenario("000=HQ,256\r\n001=GUN," + G + "\r\nCount=2\r\n"),
       {1, 65}},
      {"an off-grid coordinate",
       Scenario("000=GUN," + std::to_string(scenario::CoordinateOfCell(65) | 128) +
                "\r\n001=WEAP," + W + "\r\nCount=2\r\n"),
       {65, 500}},
      {"a key written without \"=\" takes the next one's value",
       Scenario("000 WEAP\r\nx=WEAP," + W + "\r\n001=GUN," + G + "\r\nCount=2\r\n"),
       {500, 65}},
      {"no CR after the last value: it is missing",
       Scenario("000=WEAP," + W + "\r\nCount=2\r\n001=SILO," + C100),
       {500}},
      {"a blank before a key: it is missing",
       Scenario("000=WEAP," + W + "\r\n 001=SILO," + C100 + "\r\n002=PROC," + C2000 +
                "\r\nCount=3\r\n"),
       {500}},
      {"Count=+1", Scenario("000=WEAP," + W + "\r\n001=SILO," + C100 + "\r\nCount=+1\r\n"), {500}},
      {"Count=3abc",
       Scenario("000=SILO," + C100 + "\r\n001=WEAP," + W + "\r\n002=GUN," + G +
                "\r\nCount=3abc\r\n"),
       {100, 500, 65}},
      {"a Count of 15 characters keeps 14: 0",
       Scenario("000=SILO," + C100 + "\r\nCount=000000000000001\r\n"),
       {}},
      {"a tab before Count's digits: 0", Scenario("000=SILO," + C100 + "\r\nCount=\t1\r\n"), {}},
      {"a Count past 32 bits: undefined, nothing read",
       Scenario("000=SILO," + C100 + "\r\nCount=99999999999\r\n"),
       {}},
      {"a missing key in the middle",
       Scenario("000=WEAP," + W + "\r\n002=SILO," + C100 + "\r\nCount=3\r\n"),
       {500}},
      {"a blank before the coordinate: the game reads 0",
       Scenario("000=WEAP, " + W + "\r\nCount=1\r\n"),
       {0}},
      {"empty fields are skipped",
       Scenario("000=,WEAP," + W + "\r\n001=SILO,," + C100 + "\r\nCount=2\r\n"),
       {500, 100}},
      {"a code and a comma only: no coordinate",
       Scenario("000=WEAP," + W + "\r\n001=SILO,\r\n002=PROC," + C2000 + "\r\nCount=3\r\n"),
       {500}},
      {"a coordinate past 32 bits: kept as written",
       Scenario("000=SILO,99999999999\r\n001=WEAP," + W + "\r\nCount=2\r\n"),
       {0, 500}},
      {"a lone LF: the value runs on to the next CR",
       Scenario("000=SILO," + C100 + "\n001=WEAP," + W + "\r\nCount=2\r\n"),
       {100, 500}},
      {"a lone LF inside a code: what follows it is not written back",
       Scenario("000=WEAP," + W + "\r\n001=SILO\n000=PROC," + C2000 + "\r\nCount=2\r\n"),
       {500, 2000}},
      {"a lone CR: the next line is no line to the game",
       Scenario("000=WEAP," + W + "\r001=SILO," + C100 + "\r\n002=PROC," + C2000 +
                "\r\nCount=3\r\n"),
       {500}},
      {"a key without \"=\" takes the value of the next section's line",
       Scenario("000=WEAP," + W + "\r\nCount=2\r\n001 SILO\r\n[Next]\r\nx=SILO," + C100 + "\r\n"),
       {500, 100}},
      {"a header after a lone CR is no header",
       [] {
         std::string head =
             check_fixtures::Basic + check_fixtures::Structures + check_fixtures::Triggers;
         head.pop_back();  // its last line ends in CR alone
         return head + "[Base]\r\n000=SILO," + C100 + "\r\nCount=1\r\n";
       }(),
       {}},
      {"LF line ends throughout: no value at all",
       WithLineEnds(Scenario("000=SILO," + C100 + "\r\n001=PROC," + C2000 + "\r\nCount=2\r\n"),
                    "\n"),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFile(dir.File("scen.ini"), c.Scenario);
    const Listing before = Listed(dir.Path());
    EXPECT_EQ(before.Cells, c.Cells);
    EXPECT_EQ(before.Shown, before.Cells.size()) << "--verbose lists them";
    const auto run = RunFortix(dir.Path(), {"scen.ini"}, "\r");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const Listing after = Listed(dir.Path());
    EXPECT_EQ(after.Cells, before.Cells) << ReadFile(dir.File("scen.ini"));
    EXPECT_EQ(after.Shown, before.Shown);
  }
}

}  // namespace
