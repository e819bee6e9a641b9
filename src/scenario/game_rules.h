// How the game itself reads a scenario, rule by rule: what of the file it holds, where a line
// and a section begin, how it looks a key up, takes a number, splits a value, and lists the keys
// of a section into its buffer. Fortix's own reading goes by rules of its own (its line model,
// field 3 of a base line); wherever what the game makes of a file matters, to the check and to
// keeping the old [Base] as the game reads it, these rules are the ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/line_reader.h"
#include "scenario/game_values.h"

namespace scenario {

// The game reads a scenario into a zero-filled buffer of GameBufferSize bytes, at most
// GameTextLimit of them; the text ends at the first NUL. Its structure reader then lists the
// keys of [Structures] into the same buffer, two bytes after the text.
inline constexpr std::int64_t GameBufferSize = 131072;
inline constexpr std::int64_t GameTextLimit = GameBufferSize - 1;
// From this text length on the key list starts too close to the buffer's end for its own end
// mark: the reader goes on in memory past it.
inline constexpr std::int64_t GameKeyListOverrun = GameBufferSize - 3;
// The game keeps this many characters of a Count value: "000000000000003" is 0.
inline constexpr std::size_t GameCountLimit = 14;

// The text the game reads from a file of `fileSize` bytes whose first bytes are `start` (at
// least the first GameTextLimit of them, or all): cut at the limit and at the first NUL.
struct GameText {
  GameText() = default;
  GameText(std::string_view start, std::int64_t fileSize);
  std::string Text;
  std::int64_t FileSize = 0;
  bool CutAtNul = false;  // a NUL ends the text before the end of what the game read
  std::int64_t Length() const { return static_cast<std::int64_t>(Text.size()); }
};

// The game's key lookup: the first letter exactly, the rest in any case. `wanted` is written as
// the game asks for it ("Count", "Player", "000").
bool GameKeyMatches(std::string_view key, std::string_view wanted);
// What keys that the game takes for one another have in common: the first letter as it is, the
// rest upper-cased.
std::string GameKeyForm(std::string_view key);
// The characters that may follow a key where the game finds it.
constexpr bool EndsGameKey(char c) { return c == '=' || c == ' '; }
// A line the game finds `wanted` on: it stands at the line's very start and "=" or a blank
// follows it.
bool GameKeyStarts(std::string_view line, std::string_view wanted);

// Blanks and tabs off both ends.
std::string_view TrimBlanks(std::string_view text);

// The game starts a line only at the text's start and right after a LF: after a lone CR it
// reads on in the same line.
inline bool StartsGameLine(std::int64_t at, platform::LineEnd before) {
  return at == 0 || before == platform::LineEnd::LF || before == platform::LineEnd::CRLF;
}

// A section: its header "[NAME]" in any case at the start of one of the game's lines, and its
// lines from the game's next line up to the next of its lines that begins with "[".
struct GameSection {
  std::int64_t Header = 0;
  std::int64_t Begin = 0;
  std::int64_t End = 0;
};

// The sections of some names as the game finds them, given the text line by line as the line
// model splits it (at CR, LF or CR LF). Of each name the first header counts; Headers keeps
// every one.
class GameSections {
 public:
  // Upper case, brackets included.
  explicit GameSections(std::vector<std::string_view> headers);
  // Every line in order, or at least every one that begins with "[" and the one after a
  // header; `before` is what ended the line before it. Gives the section (by its place in the
  // names) whose line the game begins here, or -1: the header's own line is none of its lines.
  int Take(std::string_view line, std::int64_t at, platform::LineEnd before) {
    // Most lines are one of the open section's lines, or of none.
    if (!awaitsBegin_ && (line.empty() || line.front() != '['))
      return StartsGameLine(at, before) ? open_ : -1;
    return TakeBoundary(line, at, before);
  }
  // The text ends at `end`.
  void Finish(std::int64_t end);
  // Whether the line after a header is still to come.
  bool AwaitsBegin() const { return awaitsBegin_; }
  // The section the game is in (by its place in the names), or -1.
  int Open() const { return open_; }
  const std::optional<GameSection>& Section(std::size_t name) const { return found_[name]; }
  const std::vector<std::int64_t>& Headers(std::size_t name) const { return headers_[name]; }

 private:
  int TakeBoundary(std::string_view line, std::int64_t at, platform::LineEnd before);

  std::vector<std::string_view> names_;
  std::vector<std::optional<GameSection>> found_;
  std::vector<std::vector<std::int64_t>> headers_;
  int open_ = -1;  // the section the game is in
  bool awaitsBegin_ = false;
};

// The line of `text` at `at`, a line start, as the line model splits it (at CR, LF or CR LF),
// and what ends it; gives where the next line starts.
std::size_t LineAt(std::string_view text, std::size_t at, std::string_view& line,
                   platform::LineEnd& end);
// Hands each line of `text` to `take(line, at, before)`; gives what ended the last line.
template <typename Take>
platform::LineEnd ForEachLine(std::string_view text, Take&& take) {
  platform::LineEnd before = platform::LineEnd::None;
  for (std::size_t at = 0; at < text.size();) {
    std::string_view line;
    platform::LineEnd end = platform::LineEnd::None;
    const std::size_t next = LineAt(text, at, line, end);
    take(line, static_cast<std::int64_t>(at), before);
    before = end;
    at = next;
  }
  return before;
}

// `header` upper case, brackets included. The first one in the text, or nothing.
std::optional<GameSection> FindGameSection(std::string_view text, std::string_view header);
// The offsets of the game's line starts in the section, in order.
std::vector<std::int64_t> SectionLineStarts(std::string_view text, const GameSection& section);

// The lookups in one section of a text held whole. The line starts are indexed by what a key of
// each length would match there, so that a section of thousands of keys costs one pass per key
// length.
class GameSectionKeys {
 public:
  GameSectionKeys(std::string_view text, const GameSection& section);
  GameValue LookUp(std::string_view key);

 private:
  std::string_view text_;
  std::vector<std::int64_t> starts_;
  std::unordered_map<std::size_t, std::unordered_map<std::string, std::int64_t>> byLength_;
};
GameValue LookUpGameKey(std::string_view text, const GameSection& section, std::string_view key);

// The keys of a section as the game lists them into its buffer: each line's text before its
// "=", blanks and tabs around it cut; lines without "=", empty ones and comments give none, and
// an empty key ends the list. Of those, the keys that fit the room after a text of `textLength`
// bytes: a key is taken while the bytes taken so far plus its length plus 3 stay below the room,
// and takes its length plus one; the first that does not fit ends the list.
struct ListedKey {
  std::int64_t LineAt = 0;
  std::string_view Key;
};
struct GameKeyList {
  std::vector<ListedKey> Keys;   // every key up to an empty one
  std::int64_t EmptyKeyAt = -1;  // the line of the empty key that ended the list, or -1
  std::size_t Admitted = 0;      // the first Admitted keys fit
  bool Overrun = false;          // the text leaves no room even for the list's end mark
};
GameKeyList ListGameKeys(std::string_view text, const GameSection& section);
// The key the game lists from one line (without its line end): nothing for a line that gives
// none, an empty key for one that ends the list.
std::optional<std::string_view> ListedKeyOf(std::string_view line);
// How many keys of these lengths fit after a text of `textLength` bytes.
std::size_t KeysThatFit(std::int64_t textLength, const std::vector<std::size_t>& keyLengths);
// The longest text after which keys of these lengths all fit.
std::int64_t LongestTextForKeys(const std::vector<std::size_t>& keyLengths);

// A number as the game reads it: an optional sign and the digits right after it, up to the
// first other character; no digits give 0. Past 32 bits what the game makes of it is undefined.
struct GameNumber {
  std::int64_t Value = 0;
  std::size_t Used = 0;  // characters read: the sign and the digits
  bool TooLarge = false;
};
GameNumber ReadGameNumber(std::string_view text);
// Count, of the characters of its value that the game keeps.
GameNumber ReadGameCount(std::string_view value);
// How many [Base] keys a Count makes the game read: none for one that is negative or undefined.
std::int64_t GameKeysToRead(const GameNumber& count);

// The side the game plays for the human: the Player value of [Basic]; GoodGuy when the lookup
// gives nothing or an empty value.
std::string GamePlayerSide(const GameValue& player);

// A value split at commas as the game splits it: empty pieces are skipped, so ",PROC" gives
// "PROC" first.
std::vector<std::string_view> GameFields(std::string_view value);
// How many there are, counting no further than `atMost`.
std::size_t CountGameFields(std::string_view value, std::size_t atMost);

// Where a [Base] coordinate puts its entry: the row in bits 24-31, the column in bits 8-15,
// the cell row * 64 OR'd with the column byte (so a column of 64 or more runs into the row).
struct GameCell {
  std::int64_t Row = 0, Column = 0, Cell = 0;
  bool OffGrid = false;  // bits outside the row and column bytes: no building ever stands on it
  bool OffMap() const { return Cell >= 4096; }
};
GameCell CellOfCoordinate(std::uint32_t coordinate);
// The coordinate of a cell as the game writes it, 0 to 4,095.
std::int64_t CoordinateOfCell(std::int64_t cell);

// What the game makes of the value of a [Base] entry: its first field is the code, its second
// the coordinate. With fewer fields it gets no coordinate, and the mission can crash there.
struct GameBaseValue {
  std::size_t Fields = 0;  // 0, 1 or 2: as many of the two as the value has
  std::string_view Code, Coordinate;
  GameNumber Number;  // of the coordinate
  GameCell Cell;      // of the coordinate, when the number is defined
};
GameBaseValue ReadGameBaseValue(std::string_view value);

}  // namespace scenario
