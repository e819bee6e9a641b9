// The selection keys driving the built binary in plain mode: key bytes on standard input, the
// rewritten scenario compared with what the keys chose.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunFortix;
using testing_support::TempDir;
using testing_support::WriteFile;

// The length 2 is needed because each key starts with a NUL byte, at which a string built from the
// bare literal would end, leaving it empty.
const std::string Up("\0H", 2), PgUp("\0I", 2), Down("\0P", 2), PgDn("\0Q", 2);

std::string Times(const std::string& key, int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += key;
  return keys;
}

// Twelve enemy structures on cells 1 to 12 (coordinate: column << 8); the old [Base] names
// cell 3.
std::string Scenario() {
  std::string text =
      "[Basic]\r\nPlayer=GoodGuy\r\n\r\n[Structures]\r\n000=GoodGuy,FACT,256,99,0,None\r\n";
  // Entry names run from 011 to 022, and the coordinate equals the cell number.
  for (int i = 1; i <= 12; ++i)
    text.append("0").append(std::to_string(10 + i)).append("=BadGuy,GUN,256,")
        .append(std::to_string(i)).append(",0,None\r\n");
  // 768 is 3 * 256, so the run starts with only cell 3 selected.
  return text + "\r\n[Base]\r\n000=GUN,768\r\nCount=1\r\n\r\n[Waypoints]\r\n0=1000\r\n";
}

// The [Base] section that lists `cells`, in table order.
std::string BaseSection(const std::vector<int>& cells) {
  std::string text = "[Base]\r\n";
  // Entries are numbered downwards to 000: cells {2, 3} give 001=GUN,512 and then 000=GUN,768.
  int number = static_cast<int>(cells.size());
  for (int cell : cells) {
    std::string digits = std::to_string(--number);
    text += std::string(3 - digits.size(), '0') + digits + "=GUN," + std::to_string(cell * 256) +
            "\r\n";
  }
  // Ending on the next header makes a search for this text fail if the section holds any further
  // line.
  return text + "Count=" + std::to_string(cells.size()) + "\r\n\r\n[Waypoints]";
}

TEST(SelectionRun, KeysChooseWhatTheRewriteLists) {
  struct Case {
    const char* name;
    std::string keys;
    std::vector<int> cells;
  };
  // The bar starts on cell 1 and a page is nine lines, so PgDn goes to 10, and a second one stops
  // at 12. In the last case Space also flips cell 3, which was selected, so 3 is absent from the
  // list.
  const Case cases[] = {
      {"Enter keeps the old selection", "\r", {3}},
      {"Down and Space flip the second", Down + " \r", {2, 3}},
      {"Space twice flips back", Times(Down, 2) + "  \r", {3}},
      {"Up on the first line stays there", Up + " \r", {1, 3}},
      {"PgDn then PgUp come back to the first", PgDn + " " + PgUp + " \r", {1, 3, 10}},
      {"PgDn past the end stops on the last", PgDn + PgDn + PgDn + " \r", {3, 12}},
      {"other keys are ignored", std::string("a\t\0G\0;", 6) + Down + " \r", {2, 3}},
      {"every line", Times(" " + Down, 12) + "\r", {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("scen.ini"), Scenario());
    auto run = RunFortix(dir.Path(), {"scen.ini"}, c.keys);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string written = ReadFile(dir.File("scen.ini"));
    EXPECT_NE(written.find(BaseSection(c.cells)), std::string::npos) << written;
    // The backup must hold the scenario as it was before the run.
    EXPECT_EQ(ReadFile(dir.File("scen.bak")), Scenario());
  }
}

TEST(SelectionRun, EscAfterFlipsWritesNothing) {
  TempDir dir;
  WriteFile(dir.File("scen.ini"), Scenario());
  // Cells 1 and 2 are flipped before Esc, so there are choices to discard.
  auto run = RunFortix(dir.Path(), {"scen.ini"}, " " + Down + " \x1b");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(ReadFile(dir.File("scen.ini")), Scenario());
  // The backup must be gone too, with no temporary left behind.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"scen.ini"});
}

}  // namespace
