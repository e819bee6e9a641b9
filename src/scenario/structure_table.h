// The structures of the scenario that the human player does not own, in the order of their lines
// in [Structures]. Filled by the reading pass; the list shows it and the writer writes from it,
// each entry marked or not by the rebuild order. Positions are numbered from 1.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "scenario/text_helpers.h"

namespace scenario {

// A text of at most N characters, kept in place, so that a table of many entries needs no
// allocation per entry. A longer text is cut to its first N characters.
template <std::size_t N>
class ShortText {
  static_assert(N < 256, "the size is kept in one byte");

 public:
  ShortText() = default;
  ShortText(std::string_view text) { assign(text); }
  ShortText(const std::string& text) { assign(text); }
  ShortText(const char* text) { assign(text); }

  void assign(std::string_view text) {
    size_ = static_cast<std::uint8_t>(std::min(text.size(), N));
    std::copy_n(text.data(), size_, chars_);
  }
  // The same with the letters a to z upper-cased, as UpperText does.
  void AssignUpper(std::string_view text) {
    assign(text);
    std::transform(chars_, chars_ + size_, chars_, UpperChar);
  }
  void resize(std::size_t n, char fill) {
    n = std::min(n, N);
    if (n > size_) std::fill(chars_ + size_, chars_ + n, fill);
    size_ = static_cast<std::uint8_t>(n);
  }
  ShortText& operator+=(std::string_view text) {
    const std::size_t n = std::min(text.size(), N - size_);
    std::copy_n(text.data(), n, chars_ + size_);
    size_ = static_cast<std::uint8_t>(size_ + n);
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return chars_; }
  operator std::string_view() const { return {chars_, size_}; }
  std::string substr(std::size_t pos, std::size_t n = std::string_view::npos) const {
    return std::string(std::string_view(*this).substr(pos, n));
  }

  friend bool operator==(const ShortText& a, std::string_view b) {
    return std::string_view(a) == b;
  }
  friend std::string operator+(const ShortText& a, std::string_view b) {
    return std::string(a).append(b);
  }
  friend std::string operator+(std::string a, const ShortText& b) { return a.append(b); }
  friend std::ostream& operator<<(std::ostream& out, const ShortText& text) {
    return out << std::string_view(text);
  }

 private:
  char chars_[N] = {};
  std::uint8_t size_ = 0;
};

struct StructureEntry {
  ShortText<7> Owner;  // upper-cased
  ShortText<4> Code;   // as written
  std::int16_t Cell = 0;
};

// The table grows as needed: a scenario may hold any number of enemy structures.
using StructureTable = std::vector<StructureEntry>;

// The entry at position 1..StructureCount(table).
inline StructureEntry& Entry(StructureTable& table, std::int64_t position) {
  return table[static_cast<std::size_t>(position - 1)];
}
inline std::int64_t StructureCount(const StructureTable& table) {
  return static_cast<std::int64_t>(table.size());
}

// Cells are numbered row by row, 64 to a row. A [Base] line carries the cell as a 32-bit
// coordinate with the row in bits 24-31 and the column in bits 8-15; both conversions keep the
// 16- and 32-bit wrap-around of the file format, so that cells from -63 to 8191 go and come back.
std::int32_t CellToCoordinate(std::int16_t cell);
std::int16_t CoordinateToCell(std::int32_t coordinate);

}  // namespace scenario
