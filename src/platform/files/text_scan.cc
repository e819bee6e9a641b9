#include "platform/files/text_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::scan {

#if defined(__SSE2__)
std::size_t LineEnd(const char* p, std::size_t n) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  auto ends = [&](std::size_t i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    return _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
  };
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m128i a = ends(i), b = ends(i + 16), c = ends(i + 32), d = ends(i + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
  }
  for (; i + 16 <= n; i += 16) {
    int mask = _mm_movemask_epi8(ends(i));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
  for (; i < n; ++i)
    if (p[i] == '\r' || p[i] == '\n') return i;
  return n;
}
#else
std::size_t LineEnd(const char* p, std::size_t n) {
  const void* lf = std::memchr(p, '\n', n);
  std::size_t end = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
  const void* cr = std::memchr(p, '\r', end);
  return cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : end;
}
#endif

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
#if defined(__SSE2__)
  // Candidates have the first and the last byte of the text in place; few survive.
  const __m128i h = _mm_set1_epi8(head);
  const __m128i t = _mm_set1_epi8(tail);
  auto candidates = [&](std::size_t at) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + m - 1));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, h), _mm_cmpeq_epi8(b, t))));
  };
  auto match = [&](std::size_t at, unsigned mask) {
    for (; mask != 0; mask &= mask - 1) {
      std::size_t k = at + static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(p + k, text.data(), m) == 0) return k;
    }
    return n;
  };
  // Most blocks hold no candidate at all, so 64 bytes are ruled out with one test.
  for (; i + m - 1 + 64 <= n; i += 64) {
    const unsigned c0 = candidates(i), c1 = candidates(i + 16), c2 = candidates(i + 32),
                   c3 = candidates(i + 48);
    if ((c0 | c1 | c2 | c3) == 0) continue;
    for (std::size_t at : {match(i, c0), match(i + 16, c1), match(i + 32, c2), match(i + 48, c3)})
      if (at < n) return at;
  }
  for (; i + m - 1 + 16 <= n; i += 16)
    if (std::size_t at = match(i, candidates(i)); at < n) return at;
#endif
  for (; i + m <= n; ++i)
    if (p[i] == head && p[i + m - 1] == tail && std::memcmp(p + i, text.data(), m) == 0) return i;
  return n;
}

namespace {

// Where PlainLines stands between two calls of its parts.
struct PlainScan {
  std::size_t Good = 0;       // end of the last accepted line
  std::uint64_t CrCarry = 0;  // the byte before the next one is a CR
  std::uint64_t LfCarry = 1;  // the next byte starts a line
};

#if defined(__SSE2__)
// The 64-byte blocks of PlainLines. Bit k of a mask stands for byte k of a block. In plain lines
// every LF follows a CR and every CR precedes an LF, so the LF mask is the CR mask moved up by
// one; lines start after the LFs. False when a block holds something that is not plain.
template <bool HasFirsts>
bool PlainBlocks(const char* p, std::size_t n, char first1, char first2, std::size_t& i,
                 PlainScan& scan) {
  const __m128i crSet = _mm_set1_epi8('\r');
  const __m128i lfSet = _mm_set1_epi8('\n');
  const __m128i firstSet1 = _mm_set1_epi8(first1);
  const __m128i firstSet2 = _mm_set1_epi8(first2);
  auto bits = [](__m128i v, int shift) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << shift;
  };
  for (; i + 64 <= n; i += 64) {
    std::uint64_t cr = 0, lf = 0, first = 0;
    for (int part = 0; part < 4; ++part) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * part));
      cr |= bits(_mm_cmpeq_epi8(v, crSet), 16 * part);
      lf |= bits(_mm_cmpeq_epi8(v, lfSet), 16 * part);
      if constexpr (HasFirsts)
        first |= bits(_mm_or_si128(_mm_cmpeq_epi8(v, firstSet1), _mm_cmpeq_epi8(v, firstSet2)),
                      16 * part);
    }
    const std::uint64_t starts = (lf << 1) | scan.LfCarry;
    const std::uint64_t bad = (lf ^ ((cr << 1) | scan.CrCarry)) | (first & starts);
    if (bad != 0) {
      // Only the lines that end before the first offending byte are plain.
      std::uint64_t before = lf & ((bad & (0 - bad)) - 1);
      if (before != 0) scan.Good = i + 64 - static_cast<std::size_t>(__builtin_clzll(before));
      return false;
    }
    if (lf != 0) scan.Good = i + 64 - static_cast<std::size_t>(__builtin_clzll(lf));
    scan.CrCarry = cr >> 63;
    scan.LfCarry = lf >> 63;
  }
  return true;
}
#endif

}  // namespace

std::size_t PlainLines(const char* p, std::size_t n, std::string_view firsts) {
  PlainScan scan;
  std::size_t i = 0;
#if defined(__SSE2__)
  {
    const char first1 = firsts.empty() ? '\0' : firsts.front();
    const char first2 = firsts.empty() ? '\0' : firsts.back();
    bool plain = firsts.empty() ? PlainBlocks<false>(p, n, first1, first2, i, scan)
                                : PlainBlocks<true>(p, n, first1, first2, i, scan);
    if (!plain) return scan.Good;
  }
#endif
  for (; i < n; ++i) {
    const char c = p[i];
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
  for (std::size_t from = 0; from < n;) {
    const void* z = std::memchr(p + from, CtrlZ, n - from);
    if (z == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(z) - p);
    std::size_t next = at + 1;
    while (next < n && IsLineEndOrCtrlZ(p[next])) ++next;
    if (next == n) return at;
    from = next;  // text follows it: an ordinary character
  }
  return n;
}

void Fields(std::string_view line, int first, std::string_view* out, std::size_t count) {
  std::fill(out, out + count, std::string_view{});
  if (first < 1 || count == 0) return;
  const char* p = line.data();
  const std::size_t n = line.size();
  const std::size_t wanted = static_cast<std::size_t>(first);
  const std::size_t last = wanted + count - 1;
  std::size_t field = 1;  // the field that starts at `begin`
  std::size_t begin = 0;
  // Ends the current field at `at`; true once the last field wanted is done.
  auto endField = [&](std::size_t at) {
    if (field >= wanted) out[field - wanted] = std::string_view(p + begin, at - begin);
    begin = at + 1;
    return ++field > last;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  // The separators of 16 bytes at a time: fields are short, and a byte loop mispredicts at each.
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i equals = _mm_set1_epi8('=');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, equals))));
    for (; mask != 0; mask &= mask - 1)
      if (endField(i + static_cast<std::size_t>(__builtin_ctz(mask)))) return;
  }
#endif
  for (; i < n; ++i)
    if ((p[i] == ',' || p[i] == '=') && endField(i)) return;
  // The last field runs to the end of the line; those after it stay empty.
  endField(n);
}

}  // namespace platform::scan
