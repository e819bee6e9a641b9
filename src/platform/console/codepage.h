// Code page 437, the PC's character set, mapped to Unicode for display.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The Unicode character of a code's standard shape. Code 0 is a blank cell.
char32_t Cp437ToUnicode(std::uint8_t code);

void AppendUtf8(std::string& out, char32_t c);

}  // namespace platform
