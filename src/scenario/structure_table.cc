#include "scenario/structure_table.h"

namespace scenario {

// The arithmetic is done on unsigned 32-bit values so that the wrap-around the file format relies
// on (cells from 8192 on give negative coordinates) is defined behaviour.
std::int32_t CellToCoordinate(std::int16_t cell) {
  std::int32_t row = cell / 64;  // truncates toward zero, as the 16-bit division does
  std::uint32_t t = static_cast<std::uint32_t>(row) * 65472u;
  t += static_cast<std::uint32_t>(static_cast<std::int32_t>(cell));
  return static_cast<std::int32_t>(t * 256u);
}

std::int16_t CoordinateToCell(std::int32_t coordinate) {
  std::int32_t q = coordinate / 256;
  // Repeated subtraction of 65472 while q >= 65472 leaves the remainder; a negative q stays.
  if (q >= 65472) q %= 65472;
  return static_cast<std::int16_t>(q);
}

}  // namespace scenario
