// Scanning text a block at a time: line ends, the first bytes of lines, a text, the end-of-file
// mark, and the fields of a line. The file layer's fast paths and the reading passes call these
// and stay plain; the speed (16 and 64 bytes at a time) lives here, and the tests check every
// function against a plain loop over the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::scan {

inline constexpr char CtrlZ = 26;

// Offset of the first CR or LF in p[0, n), or n.
std::size_t LineEnd(const char* p, std::size_t n);

// Length of the complete lines at the start of p[0, n): up to and including the last line end.
// 0 when no line ends there. `endsInCR` tells that the last end is a CR in the last byte, whose
// LF, if any, comes after p[n - 1].
std::size_t CompleteLines(const char* p, std::size_t n, bool& endsInCR);

// Offset of the first line of p[0, n) that begins with `first`, or n. p[0] starts a line.
std::size_t LineBeginningWith(const char* p, std::size_t n, char first);

// Offset of the first occurrence of `text` (at least one byte) in p[0, n), or n.
std::size_t Text(const char* p, std::size_t n, std::string_view text);

// Length of the lines at the start of p[0, n) that each end in CR LF, hold no other CR or LF and
// do not begin with one of `firsts` (at most two bytes): lines that can be copied as they stand.
// p[0] starts a line.
std::size_t PlainLines(const char* p, std::size_t n, std::string_view firsts);

// Offset of the first Ctrl-Z in p[0, n) after which only CR, LF and Ctrl-Z follow up to n, or n.
// It is the end-of-file mark when the file ends at n or holds only such bytes after it.
std::size_t CtrlZBeforeOnlyLineEnds(const char* p, std::size_t n);
constexpr bool IsLineEndOrCtrlZ(char c) { return c == CtrlZ || c == '\r' || c == '\n'; }

// Fields of a line split at both "," and "=", counted from 1: fields `first` to
// `first + count - 1` into out[0, count). A field past the last is empty. Nothing is trimmed.
void Fields(std::string_view line, int first, std::string_view* out, std::size_t count);

// Whether the scanners take the widest blocks the processor has or the build's narrower ones
// (the default); gives whether they now take wider ones (none: false). Finding out what the
// processor has costs about 0.03 ms in a virtual machine, which the wide blocks win back only
// from some megabytes on (a text of 100 MB is scanned about 3 ms faster): a reader chooses by
// the size of the file it opens (WideBlocksFrom). Tests check both.
bool UseWideBlocks(bool wide);
inline constexpr std::int64_t WideBlocksFrom = std::int64_t{8} << 20;

}  // namespace platform::scan
