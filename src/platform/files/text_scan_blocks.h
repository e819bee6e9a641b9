// The parts of the scanners that differ by instruction set: CMake builds one of
// text_scan_sse2.cc and text_scan_generic.cc. Each part takes whole blocks from `i` on and
// leaves `i` where the caller's byte loop (text_scan.cc) carries on; the generic file takes none.
// LineEnd (text_scan.h) is whole in each file: the generic one is the C library's memchr.
// So is Fields, below.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::scan::blocks {

// Where PlainLines stands between its blocks and its byte loop.
struct PlainScan {
  std::size_t Good = 0;       // end of the last accepted line
  std::uint64_t CrCarry = 0;  // the byte before the next one is a CR
  std::uint64_t LfCarry = 1;  // the next byte starts a line
};

// Where Fields stands: the field that starts at `Begin`, and where the wanted ones go. Fields
// (text_scan.h) runs once a line, where a call more costs as much as its blocks save, so it is
// whole in each file, around this bookkeeping that both share.
struct FieldScan {
  const char* P;
  std::size_t N;
  std::string_view* Out;
  std::size_t Wanted;  // the first field wanted, from 1
  std::size_t Last;    // the last field wanted
  std::size_t Field = 1;
  std::size_t Begin = 0;
  bool Done;           // no field is wanted

  FieldScan(std::string_view line, int first, std::string_view* out, std::size_t count)
      : P(line.data()), N(line.size()), Out(out), Wanted(static_cast<std::size_t>(first)),
        Last(Wanted + count - 1), Done(first < 1 || count == 0) {
    std::fill(out, out + count, std::string_view{});
  }

  // Ends the current field at `at`; true once the last field wanted is done.
  bool End(std::size_t at) {
    if (Field >= Wanted) Out[Field - Wanted] = std::string_view(P + Begin, at - Begin);
    Begin = at + 1;
    return ++Field > Last;
  }

  // The bytes from `i` on, one at a time.
  void Rest(std::size_t i) {
    for (; i < N; ++i)
      if ((P[i] == ',' || P[i] == '=') && End(i)) return;
    // The last field runs to the end of the line; those after it stay empty.
    End(N);
  }
};

// The offset of the first occurrence of `text` that starts in the blocks taken, or n.
std::size_t Text(const char* p, std::size_t n, std::string_view text, std::size_t& i);

// False when the blocks taken hold something that is not plain; scan.Good is then the answer.
bool PlainLines(const char* p, std::size_t n, std::string_view firsts, std::size_t& i,
                PlainScan& scan);

}  // namespace platform::scan::blocks
