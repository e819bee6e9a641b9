#include "platform/files/text_scan.h"

#include "platform/files/text_scan_blocks.h"

#include <cstring>

namespace platform::scan {

std::size_t CompleteLines(const char* p, std::size_t n, bool& endsInCR) {
  // From the end: the last line end is usually a few bytes before it.
  std::size_t length = n;
  while (length > 0 && p[length - 1] != '\r' && p[length - 1] != '\n') --length;
  endsInCR = length == n && n > 0 && p[n - 1] == '\r';
  return length;
}

std::size_t LineBeginningWith(const char* p, std::size_t n, char first) {
  for (std::size_t from = 0; from < n;) {
    const void* hit = std::memchr(p + from, first, n - from);
    if (hit == nullptr) break;
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
    // A hit inside a line is skipped: for ';' in "a;\r\n;b" the hit at 1 fails and the one at 4 is
    // returned.
    if (at == 0 || p[at - 1] == '\r' || p[at - 1] == '\n') return at;
    from = at + 1;
  }
  return n;
}

std::size_t Text(const char* p, std::size_t n, std::string_view text) {
  const std::size_t m = text.size();
  if (m > n) return n;
  const char head = text.front();
  const char tail = text.back();
  std::size_t i = 0;
  if (std::size_t at = blocks::Text(p, n, text, i); at < n) return at;
  // Starts before `i` are already ruled out; the bound keeps p[i + m - 1] inside the range.
  for (; i + m <= n; ++i)
    if (p[i] == head && p[i + m - 1] == tail && std::memcmp(p + i, text.data(), m) == 0) return i;
  return n;
}

std::size_t PlainLines(const char* p, std::size_t n, std::string_view firsts) {
  blocks::PlainScan scan;
  std::size_t i = 0;
  if (!blocks::PlainLines(p, n, firsts, i, scan)) return scan.Good;
  for (; i < n; ++i) {
    const char c = p[i];
    // A line counts only once its LF is seen, so a CR in the last byte leaves Good at the line
    // before. "a\r\nb\n" gives 3: the bare LF stops the scan.
    if (scan.CrCarry != 0) {
      if (c != '\n') break;
      scan.Good = i + 1;
      scan.CrCarry = 0;
      scan.LfCarry = 1;
      continue;
    }
    if (c == '\r') {
      scan.CrCarry = 1;
    } else if (c == '\n' || (scan.LfCarry != 0 && firsts.find(c) != std::string_view::npos)) {
      break;
    }
    scan.LfCarry = 0;
  }
  return scan.Good;
}


std::size_t CtrlZBeforeOnlyLineEnds(const char* p, std::size_t n) {
  // Only line ends and Ctrl-Z follow such a Ctrl-Z, so it lies in the run of them that ends the
  // bytes: found from the end, without a look at the rest.
  std::size_t run = n;
  while (run > 0 && IsLineEndOrCtrlZ(p[run - 1])) --run;
  if (run == n) return n;
  const void* z = std::memchr(p + run, CtrlZ, n - run);
  return z == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(z) - p);
}

}  // namespace platform::scan
