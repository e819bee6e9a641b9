// How the game looks a key up in a section and takes its value, as far as the old [Base] section
// and the player's side in [Basic] depend on it. Fortix's own passes go by their own rules (any
// "Player=" line, field 3 of a base line); these say what the game itself will make of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace scenario {

// The game finds a key only at the very start of a line, its first letter exactly and the rest in
// any case, followed by "=" or a blank. The rest of the line after the key, or nothing when
// `line` does not hold `key` so. `key` is written as the game asks for it ("Count", "Player").
std::optional<std::string_view> AfterGameKey(std::string_view line, std::string_view key);

// The value that follows the "=" of a key: its blanks skipped, at most 126 characters, blanks
// and tabs cut from its end.
std::string_view GameValue(std::string_view afterEquals);

// A number as the game reads one from the start of a text: blanks and tabs, an optional sign,
// then decimal digits up to the first other character ("3abc" is 3, "abc" is 0). The low 32
// bits of what it reads, as the game's reader keeps no more.
std::int32_t LeadingNumber(std::string_view text);

// The cell the game takes a [Base] coordinate for: the row in bits 24-31 times 64, the column
// byte (bits 8-15) OR'd in, so that a column of 64 or more runs into the row.
std::int64_t GameCell(std::uint32_t coordinate);

}  // namespace scenario
