// How the game itself reads a scenario, as far as its [Base] section depends on it: how much of
// the file it sees, how it looks a key up, which sides and structure codes it knows. Fortix's own
// reading passes go by their own rules; the check compares the two.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace check {

// The game reads a scenario into one buffer: at most GameTextLimit bytes of text, which end at
// the first NUL. Its structure reader then lists the keys of [Structures] into the rest of the
// same buffer, after the text and its closing NUL, each key with a NUL of its own; the keys that
// do not fit are never read.
inline constexpr std::int64_t GameBufferSize = 131072;
inline constexpr std::int64_t GameTextLimit = GameBufferSize - 1;
// Bytes left for the [Structures] keys after a text of `textLength` bytes.
constexpr std::int64_t KeyRoomAfter(std::int64_t textLength) {
  return textLength + 1 >= GameBufferSize ? 0 : GameBufferSize - (textLength + 1);
}
constexpr std::int64_t KeyBytes(std::string_view key) {
  return static_cast<std::int64_t>(key.size()) + 1;
}

// The game's key lookup: the first letter exactly, the rest in any case. `wanted` is written as
// the game asks for it ("Count", "Player", "000").
bool GameKeyMatches(std::string_view key, std::string_view wanted);

// Blanks and tabs off both ends, as the game trims a key and a value.
std::string_view TrimBlanks(std::string_view text);

// A line of a section as the game splits it: the key before the first "=" and the value after
// it, both trimmed. Nothing for an empty line, a comment or a line without "=".
struct KeyValue {
  std::string_view Key;
  std::string_view Value;
  std::string_view RawValue;  // untrimmed, as the structure reader takes it apart
};
std::optional<KeyValue> SplitKeyValue(std::string_view line);

// A number as the game takes it from a value: blanks around it, an optional sign and decimal
// digits, within 32 bits (as a signed or an unsigned value); the 32-bit pattern, or nothing.
std::optional<std::uint32_t> GameNumber(std::string_view text);

}  // namespace check
