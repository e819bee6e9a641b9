// Which character codes are redefined: the three groups after the start-up loads, only the logo
// pair once the screen has been restored after the selection screen.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "driver/run.h"
#include "platform/console/console.h"
#include "platform/console/display.h"
#include "platform/run_end.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

std::set<int> RedefinedCodes() {
  std::set<int> codes;
  for (int code = 0; code < 256; ++code)
    if (TheConsole().State().UserGlyphs[code]) codes.insert(code);
  return codes;
}

std::set<int> Range(int first, int last) {
  std::set<int> codes;
  for (int code = first; code <= last; ++code) codes.insert(code);
  return codes;
}

int RunWithKeys(const std::vector<std::string>& arguments, const std::string& keys) {
  testing_support::TheConsole().UseDisplay(platform::MakeScriptedDisplay(keys));
  driver::Run run{testing_support::TheConsole(), testing_support::TheSystem()};
  return testing_support::RunWholeSequence(run, arguments).ExitCode;
}

class GlyphRuleTest : public testing_support::ProgramStateTest {};

TEST_F(GlyphRuleTest, StartUpLoadsTheThreeGroupsAndNothingElse) {
  // The usage exit comes before the selection screen and restores nothing.
  ASSERT_EQ(RunWithKeys({}, ""), 1);
  std::set<int> want = Range(130, 134);
  want.merge(Range(207, 218));
  EXPECT_EQ(RedefinedCodes(), want);
}

TEST_F(GlyphRuleTest, AfterTheSelectionScreenOnlyTheLogoStays) {
  const std::string scenario =
      "Player=GoodGuy\r\n[Structures]\r\n0=BadGuy,GUN,256,65,0,None\r\n";
  for (const std::string keys : {"\r", "\x1b"}) {
    SCOPED_TRACE(keys == "\r" ? "rewrite" : "no change");
    testing_support::WriteFile(dir_.File("scen.ini"), scenario);
    testing_support::ResetPlatformState();
    RunWithKeys({dir_.File("scen.ini")}, keys);
    EXPECT_EQ(RedefinedCodes(), Range(217, 218));
  }
}

}  // namespace
