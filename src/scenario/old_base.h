// The entries the game reads from the old [Base] section, in the order it reads them: Count, then
// the keys 000, 001, ... up to Count - 1, each from the first line of that key. The game stops at
// a key that is missing or whose value it cannot use (no comma, or nothing before it): the
// mission may crash there, and nothing after it is rebuilt. These entries are what the map maker
// meant the computer player to rebuild, in that order, and a rewrite keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scenario {

// Views into the reader that gave it, good while that reader is.
struct OldBaseEntry {
  std::string_view Code;        // the value up to its first comma, as the game takes it
  std::string_view Coordinate;  // the value after that comma up to the next one, as written
  std::int64_t Cell = 0;        // the cell the game takes the coordinate for
};

class OldBaseReader {
 public:
  // Every line of the section after its header, in order.
  void Take(std::string_view line);
  // The entries the game reads. Once it has given them, the reader takes no more lines.
  std::vector<OldBaseEntry> Entries();

 private:
  // A key's value: where it stands in values_, or not known yet (the key's line has no "=", and
  // the game takes the value after the next "=" it finds, on a later line).
  struct Value {
    static constexpr std::uint32_t Unknown = ~std::uint32_t{0};
    std::uint32_t Offset = 0;  // values_ holds less than 4 GB: a value has at most 126 bytes
    std::uint32_t Length = Unknown;
    bool Known() const { return Length != Unknown; }
  };
  // A section has many lines: kept small.
  struct Numbered {
    std::int64_t Number = 0;
    Value Text;
  };
  Value& AddValue(Value& value, std::string_view afterKey);
  void SetValue(Value& value, std::string_view afterEquals);
  std::string_view TextOf(const Value& value) const;

  std::string values_;
  std::vector<Numbered> numbered_;
  bool countSeen_ = false;
  Value count_;
  // Keys still waiting for their value: numbered_ positions, and SIZE_MAX for Count.
  std::vector<std::size_t> waiting_;
};

}  // namespace scenario
