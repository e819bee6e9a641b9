// The one reading of UTF-8 in the program, and UTF-16's encoding of a code point. Names may be
// WTF-8 (see wtf8.h), so a surrogate's three bytes decode to that surrogate; callers that want
// none turn it into U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr bool Surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The character that starts at `at`, which moves past it. A byte that starts no character
// (a continuation byte, C0, C1, F5 to FF) is one U+FFFD; so is a sequence cut short, up to the
// byte that cuts it, which starts the next character, and an overlong or too large one, whole.
char32_t NextUtf8(std::string_view text, std::size_t& at);

void AppendUtf16(std::u16string& out, char32_t c);

}  // namespace platform
