#include "scenario/structure_table.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

using scenario::CellToCoordinate;
using scenario::CoordinateToCell;

TEST(CellToCoordinateTest, RowInTopByteColumnInSecondByte) {
  struct Case {
    std::int16_t Cell;
    std::int32_t Want;
  } cases[] = {
      {0, 0},
      {1, 256},
      {63, 16128},
      {64, 16777216},
      {1234, 318771712},
      {4095, 1056980736},
      {8191, 2130722560},
      {8192, -2147483647 - 1},  // past the top of the signed range
      {-1, -256},
      {-63, -16128},
      {32767, -16761088},
      {-32768, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Cell);
    EXPECT_EQ(CellToCoordinate(c.Cell), c.Want);
  }
}

TEST(CoordinateToCellTest, LowByteIgnoredThirdByteShiftsTheCell) {
  struct Case {
    std::int32_t Coordinate;
    std::int16_t Want;
  } cases[] = {
      {0, 0},
      {255, 0},
      {256, 1},
      {318771712, 1234},
      {318771840, 1234},    // 128 in the lowest byte
      {327160320, -31534},  // 128 in bits 16-23
      {-256, -1},
      {-255, 0},  // the division truncates toward zero
      {-2147483647 - 1, 0},
      {2147483647, 8191},  // the largest quotient, 128 subtractions
      // The subtraction starts at a quotient of exactly 65472, not one past it.
      {65471 * 256, -65},
      {65472 * 256, 0},
      {65473 * 256 + 255, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Coordinate);
    EXPECT_EQ(CoordinateToCell(c.Coordinate), c.Want);
  }
}

TEST(CellToCoordinateTest, RoundTripsFromMinus63To8191) {
  for (int cell = -63; cell <= 8191; ++cell) {
    std::int32_t coordinate = CellToCoordinate(static_cast<std::int16_t>(cell));
    ASSERT_EQ(CoordinateToCell(coordinate), cell) << "coordinate " << coordinate;
    if (cell >= 0) {
      ASSERT_EQ(coordinate, ((cell / 64) << 24) | ((cell % 64) << 8)) << "cell " << cell;
    }
  }
}

}  // namespace
