// What the game itself makes of a scenario where the map maker's intent is at stake: the player
// of [Basic], whose other side the [Base] section is for, and the entries it reads from [Base],
// in its order: Count, then the keys 000, 001, ... up to Count - 1, each from the first line that
// holds it, up to the first it cannot use, where the mission may crash and after which nothing
// is rebuilt. Taken line by line, so that the reading pass streams the whole file through it and
// the check hands it the game's text: in a file the game reads whole, both see the same entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/line_reader.h"
#include "scenario/game_rules.h"
#include "scenario/game_values.h"

namespace scenario {

// One [Base] key the game reads, in its order from 000.
struct GameBaseEntry {
  std::int64_t Number = 0;
  GameValue Value;
  std::vector<std::string> Fields;  // the code, then the coordinate, as many as the value has
  GameNumber Coordinate;            // when it has one
  GameCell Cell;
  // The game gets nothing from a missing key and no coordinate from a value with a single
  // field: the mission can crash there, and the game reads no entry after it.
  bool Missing() const { return !Value.Found(); }
  bool Crashes() const { return Missing() || Fields.size() < 2; }
};

// An entry that the game reads and can use, as the rewrite keeps it: views into the reading
// that gave it, good while that is.
struct OldBaseEntry {
  std::string_view Code;        // the value's first field, as the game takes it, up to a LF
  std::string_view Coordinate;  // its second field, as written, up to a LF
  std::int32_t Cell = 0;        // the cell the game takes the coordinate for (a section may
                                // hold millions of entries: 32 bits are room for every cell)
  bool CellKnown = true;        // false when the coordinate is past 32 bits: undefined
};

class GameReading {
 public:
  // The sections whose bounds it gives.
  enum Name : std::size_t { Basic, Structures, Base, Triggers };

  // With `details`, where each key, its "=" and its value stand is kept too, and every entry
  // the game reads can be looked at (Entry): the check names lines and entries. A rewrite needs
  // only UsableEntries, and a large section costs less without.
  explicit GameReading(bool details = false);

  // Every line of the text in order as the line model splits it, with its offset and what
  // ended the line before it. While NeedsEveryLine() is false a caller may leave lines out,
  // but not one that begins with "[".
  void Take(std::string_view line, std::int64_t at, platform::LineEnd before);
  // The text ends at `end`; `last` ended its last line.
  void Finish(std::int64_t end, platform::LineEnd last);
  bool NeedsEveryLine() const { return everyLine_; }

  // After Finish.
  const std::optional<GameSection>& Section(Name name) const { return sections_.Section(name); }
  const std::vector<std::int64_t>& Headers(Name name) const { return sections_.Headers(name); }
  const GameValue& Player() const { return player_; }
  const GameValue& CountValue() const { return count_; }
  GameNumber Count() const;
  // With details: the entries the game reads, the one where it stops included.
  std::size_t EntriesRead() const { return read_.size(); }
  GameBaseEntry Entry(std::size_t i) const;
  // The entries read up to the first it cannot use. Lets go of what only Entry needs.
  std::vector<OldBaseEntry> UsableEntries();

 private:
  // A numbered key's line: kept small, as a section has many.
  struct Numbered {
    std::uint32_t Number = 0;  // past what any Count reaches: NoNumber
    std::uint32_t Offset = 0;  // of its value in values_
    std::uint8_t Length = 0;
    GameValue::Outcome Result = GameValue::Outcome::NoKey;  // until its value is settled
    bool Cut = false;
  };
  struct Positions {
    std::int64_t KeyAt = -1, EqualsAt = -1, ValueAt = -1;
  };
  static constexpr std::uint32_t NoNumber = ~std::uint32_t{0};
  static constexpr std::uint32_t Missing = ~std::uint32_t{0};
  static constexpr GameValueScan::Key PlayerKey = 0, CountKey = 1, FirstNumbered = 2;

  void TakeLine(std::string_view line, std::int64_t at, platform::LineEnd before);
  void TakeBaseKey(std::string_view line, std::int64_t at);
  // Settles the value of direct_ by what ended its line.
  void EndDirect(platform::LineEnd end) {
    if ((end == platform::LineEnd::CRLF || end == platform::LineEnd::CR) && !details_ &&
        direct_->Taken == numbered_[direct_->Line].Length) {
      numbered_[direct_->Line].Result = GameValue::Outcome::Found;  // the usual line
      direct_.reset();
      return;
    }
    EndDirectOtherwise(end);
  }
  void EndDirectOtherwise(platform::LineEnd end);
  std::string_view ValueOf(const Numbered& key) const {
    return std::string_view(values_).substr(key.Offset, key.Length);
  }
  void Settle();
  void ListEntries();

  bool details_;
  GameSections sections_;
  GameValueScan scan_;
  bool playerSeen_ = false, countSeen_ = false;
  GameValue player_, count_;
  std::vector<Numbered> numbered_;
  std::vector<Positions> positions_;  // by numbered_, with details
  std::string values_;
  bool lineFeedInValues_ = false;  // a value ran on over a lone LF
  // The numbered_ line of each entry read (Missing for none); without details, also some
  // after the first without a coordinate.
  std::vector<std::uint32_t> read_;
  // Where the line last taken ends: what ends it comes with the next line, or with Finish.
  std::int64_t lineEnd_ = -1;
  // A numbered key's value that its own line holds, taken there while the scan had no key open,
  // as most are: a CR after that line settles it at once, without the scan, as its line's
  // Offset, Length and Cut say already; any other end hands it to the scan. Its text, up to one
  // character more than the game keeps, stands at the end of values_ until then.
  struct Direct {
    std::uint32_t Line = 0;   // in numbered_
    std::uint32_t Taken = 0;  // characters of its text in values_
    std::int64_t EqualsAt = -1, ValueAt = -1;
  };
  std::optional<Direct> direct_;
  // NeedsEveryLine, as the last line taken left it: the pass asks at every line.
  bool everyLine_ = false;
};

// Hands `text` to `reading` line by line and finishes it.
void ReadGameText(std::string_view text, GameReading& reading);

}  // namespace scenario
