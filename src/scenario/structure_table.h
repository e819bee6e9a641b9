// The structures of the scenario that the human player does not own, in the order of their lines
// in [Structures], each with the flag that puts it into the new [Base] section. Filled by the
// structure pass; the base pass and the key loop set and flip the flags; the list and the writer
// read it. Positions are numbered from 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scenario {

struct StructureEntry {
  std::string Owner;  // upper-cased, at most 7 characters
  std::string Code;   // as written, at most 4 characters
  std::int16_t Cell = 0;
  bool Rebuild = false;
};

// The table grows as needed: a scenario may hold any number of enemy structures.
extern std::vector<StructureEntry> StructureTable;

// The entry at position 1..StructureCount().
inline StructureEntry& Entry(std::int64_t position) { return StructureTable[position - 1]; }
inline std::int64_t StructureCount() { return static_cast<std::int64_t>(StructureTable.size()); }

// Cells are numbered row by row, 64 to a row. A [Base] line carries the cell as a 32-bit
// coordinate with the row in bits 24-31 and the column in bits 8-15; both conversions keep the
// 16- and 32-bit wrap-around of the file format, so that cells from -63 to 8191 go and come back.
std::int32_t CellToCoordinate(std::int16_t cell);
std::int16_t CoordinateToCell(std::int32_t coordinate);

}  // namespace scenario
