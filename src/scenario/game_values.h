// How the game takes the value of a key it has found: after the next "=" from the key on (on a
// later line when the key's own has none), past any blanks, up to the next CR; then cut to
// GameValueLimit characters and trailing blanks and tabs off. Without a CR after it, or without
// any "=", its lookup gives the caller's default. The text is taken line by line, so that the
// one rule serves the check, which holds the game's text, and the reading pass, which streams
// the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/line_reader.h"

namespace scenario {

inline constexpr std::size_t GameValueLimit = 126;

// What the game keeps of a value's text up to its CR: GameValueLimit characters, without the
// blanks and tabs that end them.
inline std::string_view GameKeptValue(std::string_view text) {
  text = text.substr(0, GameValueLimit);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// What a lookup of one key in one section gives.
struct GameValue {
  enum class Outcome : std::uint8_t { Found, NoKey, NoEquals, NoCR };
  Outcome Result = Outcome::NoKey;
  std::int64_t KeyAt = -1;     // the line start where the game took the key
  std::int64_t EqualsAt = -1;  // the "=" it took
  std::int64_t ValueAt = -1;   // the value's first character
  std::string Value;           // as the game keeps it, when Found
  bool Cut = false;            // the value was longer than the game keeps
  bool Found() const { return Result == Outcome::Found; }
  bool operator==(const GameValue&) const = default;
};

// The values of the keys found so far, taken as the line model hands the text over: a line
// (which holds no CR or LF), then what ended it. Keys that wait for the same "=" share it, and
// every value open at a CR ends there, so a section of many keys costs one look at each byte,
// however its line ends fall.
class GameValueScan {
 public:
  using Key = std::uint32_t;
  struct Settled {
    Key Of = 0;
    GameValue::Outcome Result = GameValue::Outcome::NoEquals;
    std::int64_t EqualsAt = -1, ValueAt = -1;
    std::string_view Value;  // when Found; good until the next call that takes text
    bool Cut = false;
  };

  // The game found `key` with its last character before offset `from`, in the line about to be
  // taken: its value is looked for from there on. Keys come in the order they stand in the text.
  void Look(Key key, std::int64_t from);
  // A line at offset `at`, right after what ended the line before.
  void TakeLine(std::string_view line, std::int64_t at);
  // What ended it, at offset `at`: a CR ends every open value, a lone LF is one of its
  // characters.
  void TakeEnd(platform::LineEnd end, std::int64_t at);
  // The text ends at offset `end`: the values still open get the default.
  void Finish(std::int64_t end);
  // A value that a caller began to take itself, while no key was open: its "=" and, when it
  // has seen one, its first character (else -1), and what it has gathered of it, up to one
  // character more than the game keeps. The scan goes on with it from the line end after.
  void Resume(Key key, std::int64_t equalsAt, std::int64_t valueAt, std::string_view text);
  // Some key has no value yet.
  bool Open() const { return grouped_ < pending_.size() || firstGroup_ < groups_.size(); }

  // The values settled since the last Clear, in the order they were settled.
  const std::vector<Settled>& Done() const { return settled_; }
  void Clear();

 private:
  // Keys that took the same "=".
  struct Group {
    std::size_t First = 0, Last = 0;  // their range in pending_
    std::int64_t EqualsAt = 0;
    std::int64_t ValueAt = -1;  // not yet known while only blanks followed the "="
    std::string Text;           // up to one character more than the game keeps
    bool Full() const { return Text.size() > GameValueLimit; }
  };
  struct Pending {
    Key Of;
    std::int64_t From;
  };
  void Gather(Group& group, std::string_view bytes, std::int64_t at);
  void Settle(Group& group, GameValue::Outcome result);

  std::vector<Pending> pending_;  // in text order; from grouped_ on still waiting for "="
  std::size_t grouped_ = 0;
  std::vector<Group> groups_;  // from firstGroup_ on still open, in the order of their "="
  std::size_t firstGroup_ = 0;
  std::size_t firstHungry_ = 0;  // open groups before it have all the characters they keep
  std::vector<Settled> settled_;
};

// The value of a key that the game took at `keyAt`, `length` characters long, in `text`.
GameValue GameValueAfterKey(std::string_view text, std::int64_t keyAt, std::size_t length);

}  // namespace scenario
