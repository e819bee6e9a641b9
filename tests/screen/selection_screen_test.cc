// The whole selection screen inside a run, against golden screens, and its two ways out.
#include "screen/selection_screen.h"

#include <cctype>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/run.h"
#include "platform/console/console.h"
#include "platform/console/display.h"
#include "platform/run_end.h"
#include "scenario/structure_table.h"
#include "screen/glyphs.h"
#include "screen/list_window.h"
#include "screen/screen_dump.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// Cells 650 and 845 are named by [Base], so FACT and NUKE start as YES. RENEGADE is cut to
// seven characters; "gun" in lower case has no display name.
const std::string Scenario =
    "[Basic]\r\nPlayer=GoodGuy\r\n\r\n"
    "[Structures]\r\n"
    "000=GoodGuy,FACT,256,1234,0,None\r\n"
    "001=BadGuy,FACT,256,650,0,None\r\n"
    "002=BadGuy,PROC,256,1100,0,None\r\n"
    "003=BadGuy,NUKE,256,845,0,None\r\n"
    "004=BadGuy,GUN,256,65,64,None\r\n"
    "005=BadGuy,SAM,256,9,0,None\r\n"
    "006=BadGuy,HAND,256,2000,0,None\r\n"
    "007=Neutral,ARCO,256,4000,0,None\r\n"
    "008=BadGuy,gun,256,130,0,None\r\n"
    "009=Renegade,ATWR,256,3333,0,None\r\n"
    "010=BadGuy,NUK2,256,1500,0,None\r\n"
    "011=BadGuy,SILO,256,1501,0,None\r\n"
    "012=Special,EYE,256,4095,0,None\r\n"
    "013=BadGuy,TMPL,256,0,0,None\r\n\r\n"
    "[Base]\r\n000=FACT,167774720\r\n001=NUKE,218107136\r\nCount=2\r\n";
// Walls, civilian buildings, structures of other sides than the base side's (BadGuy's), and an
// old [Base] in an order of its own with two entries on cells without a listed structure.
const std::string Marked =
    "[Basic]\r\nPlayer=GoodGuy\r\n\r\n"
    "[Structures]\r\n"
    "000=BadGuy,FACT,256,650,0,None\r\n"
    "001=BadGuy,PROC,256,1100,0,None\r\n"
    "002=BadGuy,NUKE,256,845,0,None\r\n"
    "003=BadGuy,SBAG,256,66,0,None\r\n"
    "004=BadGuy,CYCL,256,2000,0,None\r\n"
    "005=Neutral,V01,256,4000,0,None\r\n"
    "006=BadGuy,V12,256,130,0,None\r\n"
    "007=GoodGuy,GUN,256,3333,0,None\r\n"
    "008=BadGuy,XYZ,256,1500,0,None\r\n"
    "009=BadGuy,BRIK,256,1501,0,None\r\n\r\n"
    "[Base]\r\n000=NUKE,218107136\r\n001=FACT,167774720\r\n002=GUN,100000000\r\n003=HQ,256\r\n"
    "004=SBAG,16777728\r\nCount=5\r\n";
// The only structure belongs to the player's own side, which leaves the list without lines.
const std::string NoEnemy =
    "[Basic]\r\nPlayer=GoodGuy\r\n\r\n[Structures]\r\n000=GoodGuy,FACT,256,1234,0,None\r\n";

// Keeps the console as it stands at every key read.
class RecordingDisplay final : public platform::Display {
 public:
  // The keys are copied in, but the vector is borrowed: it must outlive this display, which the
  // console owns once UseDisplay has taken it.
  RecordingDisplay(std::string keys, std::vector<platform::ConsoleState>& screens)
      : keys_(std::move(keys)), screens_(screens) {}
  void Show(const platform::ConsoleState& console) override { screens_.push_back(console); }
  int ReadKey() override {
    // The cast keeps codes above 127 from turning negative. Once the keys run out, each further
    // read gives 27, Esc, so a run that asks for more than was planned can leave instead of
    // waiting.
    return next_ < keys_.size() ? static_cast<unsigned char>(keys_[next_++]) : 27;
  }
  void Stop(const std::string&) override {}
  bool StreamsTranscript() const override { return false; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
  std::vector<platform::ConsoleState>& screens_;
};

class SelectionScreenTest : public testing_support::ProgramStateTest {
 protected:
  // Runs the whole sequence on `scenario` with `keys`; returns the exit code.
  int Run(const std::string& scenario, const std::string& keys) {
    // An earlier case may have rewritten the file and left its screens behind. Both start afresh,
    // or screens_.back() could belong to the case before.
    WriteFile(dir_.File("scen.ini"), scenario);
    screens_.clear();
    testing_support::TheConsole().UseDisplay(std::make_unique<RecordingDisplay>(keys, screens_));
    // Kept in the fixture so that a test can still look into the run after the sequence has ended.
    run_ = std::make_unique<driver::Run>(testing_support::TheConsole(), testing_support::TheSystem());
    return testing_support::RunWholeSequence(*run_, {dir_.File("scen.ini")}).ExitCode;
  }
  std::vector<platform::ConsoleState> screens_;
  std::unique_ptr<driver::Run> run_;
};

TEST_F(SelectionScreenTest, GoldenScreens) {
  struct Case {
    const char* golden;
    const std::string* scenario;
    std::string keys;  // the screen is taken at the last key, Esc
  };
  const Case cases[] = {
      {"selection_screen", &Scenario, "\x1b"},
      {"after_paging", &Scenario, std::string("\0Q\0Q\x1b", 5)},
      {"after_space", &Scenario, std::string("\0P \x1b", 4)},
      {"empty_list", &NoEnemy, "\x1b"},
      // End, "-" on the last row, seven times Up and "-" on the sandbag wall.
      {"order_and_marks", &Marked, std::string("\0O-\0H\0H\0H\0H\0H\0H\0H-\x1b", 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    EXPECT_EQ(Run(*c.scenario, c.keys), 1);
    ASSERT_FALSE(screens_.empty());
    EXPECT_TRUE(screens_.back().CursorHidden());
    testing_support::ExpectGoldenScreen(c.golden, testing_support::DumpScreen(screens_.back()));
  }
}

// The place and the cell of every YES line on a screen, in rebuild order: "000 [10,10]", ...
std::vector<std::string> PlacesShown(const platform::ConsoleState& screen) {
  std::map<std::string, std::string> byPlace;
  for (int row = 13; row <= 22; ++row) {
    std::string line;
    for (int x = 10; x <= 70; ++x) line += static_cast<char>(screen.At(x, row).Ch);
    if (line.substr(55, 3) != screen::YesMark) continue;
    const std::size_t cell = line.find('[');
    byPlace[line.substr(58, 3)] = line.substr(cell, line.find(']', cell) - cell + 1);
  }
  std::vector<std::string> places;
  for (const auto& [place, cell] : byPlace) places.push_back(place + " " + cell);
  return places;
}

// The same from the rebuild order that fortix --check --verbose prints.
std::vector<std::string> PlacesChecked(const std::string& report) {
  std::vector<std::string> places;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 6 || line.compare(0, 2, "  ") != 0 ||
        !std::isdigit(static_cast<unsigned char>(line[2])))
      continue;
    const std::size_t cell = line.find('[');
    places.push_back(line.substr(2, 3) + " " + line.substr(cell, line.find(']', cell) - cell + 1));
  }
  return places;
}

TEST_F(SelectionScreenTest, TheCheckReadsTheRewriteInTheOrderTheScreenShowed) {
  // The Refinery switched on and moved one later; the Gun Turret switched on and moved to the
  // front; then Home, so that every YES line is on the page Enter is pressed on.
  const std::string Down("\0P", 2);
  const std::string keys = Down + " +" + Down + Down + " ---" + std::string("\0G", 2) + "\r";
  EXPECT_EQ(Run(Scenario, keys), 0);
  ASSERT_FALSE(screens_.empty());
  const std::vector<std::string> shown = PlacesShown(screens_.back());
  EXPECT_EQ(shown,
            (std::vector<std::string>{"000 [01,01]", "001 [10,10]", "002 [12,17]", "003 [13,13]"}));
  const auto check =
      testing_support::RunFortix(dir_.Path(), {"--check", "--verbose", "scen.ini"}, "");
  EXPECT_EQ(PlacesChecked(check.Out), shown) << check.Out;
}

TEST_F(SelectionScreenTest, EnterAcceptsOnlyANonEmptyList) {
  struct Case {
    const char* name;
    const std::string* scenario;
    std::string keys;
    int exitCode;
  };
  const Case cases[] = {
      {"Enter", &Scenario, " \r", 0},
      {"Esc after a flip", &Scenario, " \x1b", 1},
      {"Enter on an empty list", &NoEnemy, "\r", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(*c.scenario, c.keys), c.exitCode);
    EXPECT_FALSE(testing_support::TheConsole().State().CursorHidden());
    if (c.exitCode == 1) {
      EXPECT_EQ(ReadFile(dir_.File("scen.ini")), *c.scenario);
      EXPECT_EQ(testing_support::RowText(1), "Changes have not been written to the ini-file.");
    } else {
      EXPECT_NE(ReadFile(dir_.File("scen.ini")).find("[Base]\r\n000=NUKE,218107136\r\nCount=1\r\n"),
                std::string::npos);
    }
  }
}

}  // namespace
