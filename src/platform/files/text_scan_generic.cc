// The scanners without vector instructions: LineEnd is the C library's memchr, which is vectored
// where the system has it, and the other scanners take no blocks, leaving all to their byte loops.
#include "platform/files/text_scan.h"

#include <cstring>

#include "platform/files/text_scan_blocks.h"

namespace platform::scan {

std::size_t LineEnd(const char* p, std::size_t n) {
  const void* lf = std::memchr(p, '\n', n);
  std::size_t end = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
  const void* cr = std::memchr(p, '\r', end);
  return cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : end;
}

bool UseWideBlocks(bool) { return false; }

namespace blocks {

std::size_t Text(const char*, std::size_t n, std::string_view, std::size_t&) { return n; }

bool PlainLines(const char*, std::size_t, std::string_view, std::size_t&, PlainScan&) {
  return true;
}

}  // namespace blocks

void Fields(std::string_view line, int first, std::string_view* out, std::size_t count) {
  blocks::FieldScan scan(line, first, out, count);
  if (!scan.Done) scan.Rest(0);
}

}  // namespace platform::scan
