// splitmix64: the same sequence from the same start on every machine, so that a generated file
// is the same wherever and whenever it is made.
#pragma once

#include <cstddef>
#include <cstdint>

struct Random {
  std::uint64_t State = 0x5EED'F0A7'1C5Eu;
  std::uint64_t Next() {
    std::uint64_t z = (State += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
  // True with a chance of percent in a hundred.
  bool Chance(unsigned percent) { return Below(100) < percent; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }
};
