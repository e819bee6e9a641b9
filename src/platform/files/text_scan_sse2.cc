// The scanners' blocks with SSE2: 16 bytes compared at once, four such in a 64-byte block; where
// the processor has AVX2, found at run time, 32 bytes at once, two such in a 64-byte block.
#include "platform/files/text_scan.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "platform/files/text_scan_blocks.h"

namespace platform::scan {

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

namespace {

bool wideBlocks = false;

// Asked once, and only when wide blocks are wanted: in a virtual machine each question to the
// processor is a trip to the host (0.03 ms here).
bool HasWideBlocks() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return has;
}

bool Wide() { return wideBlocks; }

}  // namespace

bool UseWideBlocks(bool wide) {
  wideBlocks = wide && HasWideBlocks();
  return wideBlocks;
}

namespace blocks {
namespace {

#define FORTIX_WIDE __attribute__((target("avx2")))

FORTIX_WIDE inline __m256i Load32(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
FORTIX_WIDE inline std::uint64_t Bits32(__m256i v, int shift) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(v))) << shift;
}

// Text's blocks 32 bytes at a time.
FORTIX_WIDE std::size_t WideText(const char* p, std::size_t n, std::string_view text,
                                 std::size_t& i) {
  const std::size_t m = text.size();
  const __m256i h = _mm256_set1_epi8(text.front());
  const __m256i t = _mm256_set1_epi8(text.back());
  for (; i + m - 1 + 64 <= n; i += 64) {
    unsigned masks[2];
    for (int part = 0; part < 2; ++part)
      masks[part] = static_cast<unsigned>(Bits32(
          _mm256_and_si256(_mm256_cmpeq_epi8(Load32(p + i + 32 * part), h),
                           _mm256_cmpeq_epi8(Load32(p + i + 32 * part + m - 1), t)),
          0));
    if ((masks[0] | masks[1]) == 0) continue;
    for (int part = 0; part < 2; ++part)
      for (unsigned mask = masks[part]; mask != 0; mask &= mask - 1) {
        const std::size_t k = i + 32 * part + static_cast<std::size_t>(__builtin_ctz(mask));
        if (std::memcmp(p + k, text.data(), m) == 0) return k;
      }
  }
  return n;
}

}  // namespace

std::size_t Text(const char* p, std::size_t n, std::string_view text, std::size_t& i) {
  if (Wide())
    if (std::size_t at = WideText(p, n, text, i); at < n) return at;
  const std::size_t m = text.size();
  // Candidates have the first and the last byte of the text in place; few survive.
  const __m128i h = _mm_set1_epi8(text.front());
  const __m128i t = _mm_set1_epi8(text.back());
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
  return n;
}

namespace {

// Bit k of a mask stands for byte k of a 64-byte block. In plain lines every LF follows a CR and
// every CR precedes an LF, so the LF mask is the CR mask moved up by one; lines start after the
// LFs. False when a block holds something that is not plain.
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

// The same 32 bytes at a time.
template <bool HasFirsts>
FORTIX_WIDE bool WidePlainBlocks(const char* p, std::size_t n, char first1, char first2,
                                 std::size_t& i, PlainScan& scan) {
  const __m256i crSet = _mm256_set1_epi8('\r');
  const __m256i lfSet = _mm256_set1_epi8('\n');
  const __m256i firstSet1 = _mm256_set1_epi8(first1);
  const __m256i firstSet2 = _mm256_set1_epi8(first2);
  for (; i + 64 <= n; i += 64) {
    std::uint64_t cr = 0, lf = 0, first = 0;
    for (int part = 0; part < 2; ++part) {
      const __m256i v = Load32(p + i + 32 * part);
      cr |= Bits32(_mm256_cmpeq_epi8(v, crSet), 32 * part);
      lf |= Bits32(_mm256_cmpeq_epi8(v, lfSet), 32 * part);
      if constexpr (HasFirsts)
        first |= Bits32(
            _mm256_or_si256(_mm256_cmpeq_epi8(v, firstSet1), _mm256_cmpeq_epi8(v, firstSet2)),
            32 * part);
    }
    const std::uint64_t starts = (lf << 1) | scan.LfCarry;
    const std::uint64_t bad = (lf ^ ((cr << 1) | scan.CrCarry)) | (first & starts);
    if (bad != 0) {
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

}  // namespace

bool PlainLines(const char* p, std::size_t n, std::string_view firsts, std::size_t& i,
                PlainScan& scan) {
  if (Wide()) {
    if (firsts.empty()) return WidePlainBlocks<false>(p, n, '\0', '\0', i, scan);
    return WidePlainBlocks<true>(p, n, firsts.front(), firsts.back(), i, scan);
  }
  if (firsts.empty()) return PlainBlocks<false>(p, n, '\0', '\0', i, scan);
  return PlainBlocks<true>(p, n, firsts.front(), firsts.back(), i, scan);
}

}  // namespace blocks

void Fields(std::string_view line, int first, std::string_view* out, std::size_t count) {
  blocks::FieldScan scan(line, first, out, count);
  if (scan.Done) return;
  // The separators of 16 bytes at a time: fields are short, and a byte loop mispredicts at each.
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i equals = _mm_set1_epi8('=');
  std::size_t i = 0;
  for (; i + 16 <= scan.N; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan.P + i));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, equals))));
    for (; mask != 0; mask &= mask - 1)
      if (scan.End(i + static_cast<std::size_t>(__builtin_ctz(mask)))) return;
  }
  scan.Rest(i);
}

}  // namespace platform::scan
