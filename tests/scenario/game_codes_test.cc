/*
 * Checks the lookups that turn an object code into its kind and name, and those that judge side
 * names. One table drives both code lookups on the same string, so an unknown code must give
 * Unknown together with an empty name.
 */
#include "scenario/game_codes.h"

#include <string_view>

#include <gtest/gtest.h>

namespace {

using scenario::CodeKind;

// The civilian buildings are tested at both ends of their range: V01 and V37 are in, V00 and V38
// just outside, and V1 shows that the leading zero counts.
TEST(GameCodesTest, KindsAndNamesInAnyCase) {
  struct Case {
    std::string_view Code;
    CodeKind Kind;
    std::string_view Name;
  } cases[] = {
      {"FACT", CodeKind::Building, "Construction Yard"},
      {"fact", CodeKind::Building, "Construction Yard"},
      {"EYE", CodeKind::Building, "Advanced Communications Centre"},
      {"V01", CodeKind::Building, "Civilian building"},
      {"v37", CodeKind::Building, "Civilian building"},
      {"V00", CodeKind::Unknown, ""},
      {"V38", CodeKind::Unknown, ""},
      {"V1", CodeKind::Unknown, ""},
      {"SBAG", CodeKind::Wall, "Sandbag wall"},
      {"CYCL", CodeKind::Wall, "Chain link fence"},
      {"BRIK", CodeKind::Wall, "Concrete wall"},
      {"BARB", CodeKind::Wall, "Barbed wire"},
      {"wood", CodeKind::Wall, "Wooden fence"},
      // Only a whole code counts, unlike the list's search inside the table's rows.
      {"NUK", CodeKind::Unknown, ""},
      {"PROC ", CodeKind::Unknown, ""},
      {"", CodeKind::Unknown, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scenario::KindOfCode(c.Code), c.Kind) << '"' << c.Code << '"';
    EXPECT_EQ(scenario::NameOfCode(c.Code), c.Name) << '"' << c.Code << '"';
  }
}

TEST(GameCodesTest, SidesAndTheBaseSide) {
  for (std::string_view side : {"GoodGuy", "BADGUY", "neutral", "Special", "Multi1", "MULTI6"})
    EXPECT_TRUE(scenario::IsGameSide(side)) << side;
  for (std::string_view side : {"", "Multi7", "GoodGuy ", "Blue"})
    EXPECT_FALSE(scenario::IsGameSide(side)) << side;
  // The answer is the opposite side, in one spelling whatever the case given; Neutral has no
  // opposite and gives GoodGuy.
  EXPECT_EQ(scenario::BaseSideFor("GoodGuy"), "BadGuy");
  EXPECT_EQ(scenario::BaseSideFor("GOODGUY"), "BadGuy");
  EXPECT_EQ(scenario::BaseSideFor("BadGuy"), "GoodGuy");
  EXPECT_EQ(scenario::BaseSideFor("Neutral"), "GoodGuy");
}

}  // namespace
