// Names inside the program are WTF-8: UTF-8 that also carries the unpaired surrogates that
// Windows allows in file names, each as the three bytes UTF-8's rule would give it. Every UTF-16
// name goes there and back unchanged; text that is valid UTF-16 is plain UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Wtf8FromUtf16(std::u16string_view text);
// A byte that starts no character, or a character cut short, becomes U+FFFD.
std::u16string Utf16FromWtf8(std::string_view text);

}  // namespace platform
