// How the game itself reads a scenario, rule by rule: what of the file it holds, how it finds a
// section, looks a key up, takes a value and a number, and lists the keys of a section into its
// buffer. Fortix's own reading passes go by their own rules; the check compares the two.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace check {

// The game reads a scenario into a zero-filled buffer of GameBufferSize bytes, at most
// GameTextLimit of them; the text ends at the first NUL. Its structure reader then lists the
// keys of [Structures] into the same buffer, two bytes after the text.
inline constexpr std::int64_t GameBufferSize = 131072;
inline constexpr std::int64_t GameTextLimit = GameBufferSize - 1;
// From this text length on the key list starts too close to the buffer's end for its own end
// mark: the reader goes on in memory past it.
inline constexpr std::int64_t GameKeyListOverrun = GameBufferSize - 3;
// A value is kept to this many characters, a Count value to fewer.
inline constexpr std::size_t GameValueLimit = 126;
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

// Blanks and tabs off both ends.
std::string_view TrimBlanks(std::string_view text);

// A section: its header "[NAME]" in any case at the text's start or right after a LF; its lines
// from the one after the header's up to the next line that begins with "[".
struct GameSection {
  std::int64_t Header = 0;
  std::int64_t Begin = 0;
  std::int64_t End = 0;
};
// `header` upper case, brackets included. The first one in the text, or nothing.
std::optional<GameSection> FindGameSection(std::string_view text, std::string_view header);
// The offsets of the section's line starts (each right after a LF), in order.
std::vector<std::int64_t> SectionLineStarts(std::string_view text, const GameSection& section);

// What a lookup of one key in one section gives. The key must stand at a line start, be
// followed by "=" or a blank, and the value is taken after the next "=" the game finds (on a
// later line if the key's own has none) and any blanks, up to the next CR; then it is cut to
// GameValueLimit characters and trailing blanks and tabs go. Without a CR after it, or without
// any "=", the lookup gives the caller's default.
struct GameValue {
  enum class Outcome { Found, NoKey, NoEquals, NoCR };
  Outcome Result = Outcome::NoKey;
  std::int64_t KeyAt = -1;     // the line start where the game took the key
  std::int64_t EqualsAt = -1;  // the "=" it took
  std::int64_t ValueAt = -1;   // the value's first character
  std::string Value;           // as the game keeps it, when Found
  bool Cut = false;            // the value was longer than the game keeps
  bool Found() const { return Result == Outcome::Found; }
};
// The lookups in one section. The line starts are indexed by what a key of each length would
// match there, so that a section of thousands of keys costs one pass per key length.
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

// A number as the game reads it: an optional sign and the digits after it, up to the first
// other character; no digits give 0. Past 32 bits what the game makes of it is undefined.
struct GameNumber {
  std::int64_t Value = 0;
  std::size_t Used = 0;  // characters read: the sign and the digits
  bool TooLarge = false;
};
GameNumber ReadGameNumber(std::string_view text);

// A value split at commas as the game splits it: empty pieces are skipped, so ",PROC" gives
// "PROC" first.
std::vector<std::string_view> GameFields(std::string_view value);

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

}  // namespace check
