// Searching UTF-16 text for code units, eight units at a time: the invoke texts carry arguments of
// hundreds of thousands of units (the hex of a file write), and every delimiter the codec looks for
// is found by one of these scans. The vectors are the compiler's portable vector extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bridge_scan {

typedef uint16_t Units __attribute__((vector_size(16)));

inline Units Load(const char16_t* p) {
  Units units;
  std::memcpy(&units, p, sizeof units);
  return units;
}

inline Units Splat(char16_t c) { return Units{c, c, c, c, c, c, c, c}; }

inline Units Equal(Units a, Units b) { return reinterpret_cast<Units>(a == b); }

// A mask of the lanes set in a comparison result (lanes are 0 or 0xFFFF), one bit per lane: lane i
// is bit i << kLaneShift. On x86-64 the byte-mask instruction does it in one step (two bits per
// lane, one kept); elsewhere each 64-bit half's four lanes are gathered into its top bits by one
// multiplication.
#if defined(__SSE2__)
inline constexpr unsigned kLaneShift = 1;
inline unsigned LaneMask(Units hits) {
  typedef char Bytes __attribute__((vector_size(16)));
  return static_cast<unsigned>(__builtin_ia32_pmovmskb128(reinterpret_cast<Bytes>(hits))) & 0x5555u;
}
#else
inline constexpr unsigned kLaneShift = 0;
inline unsigned LaneMask(Units hits) {
  uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  constexpr uint64_t kLow = 0x0001000100010001ull, kGather = 0x0001000200040008ull;
  return static_cast<unsigned>(((halves[0] & kLow) * kGather) >> 48) |
         static_cast<unsigned>(((halves[1] & kLow) * kGather) >> 48) << 4;
}
#endif

// The lowest lane in a mask that is not empty.
inline unsigned LowestLane(unsigned mask) { return static_cast<unsigned>(__builtin_ctz(mask)) >> kLaneShift; }

inline bool AnyLane(Units hits) {
  uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// The first unit in [p, end) that `hits` (eight at a time) and `is` (one at a time) accept, or end.
// Most hops inside a request are short (a tag, a small argument), so the first 32 units are tested
// eight at a time; past them, 32 units are tested together, and a block of 32 with a hit is gone
// over again eight at a time.
template <typename Hits, typename Is>
inline const char16_t* FindFirst(const char16_t* p, const char16_t* end, Hits hits, Is is) {
  for (int block = 0; block < 4 && end - p >= 8; ++block, p += 8) {
    if (const unsigned mask = LaneMask(hits(Load(p)))) return p + LowestLane(mask);
  }
  for (; end - p >= 32; p += 32) {
    if (AnyLane(hits(Load(p)) | hits(Load(p + 8)) | hits(Load(p + 16)) | hits(Load(p + 24)))) break;
  }
  for (; end - p >= 8; p += 8) {
    if (const unsigned mask = LaneMask(hits(Load(p)))) return p + LowestLane(mask);
  }
  for (; p != end; ++p) {
    if (is(*p)) return p;
  }
  return end;
}

// Whether the processor has 32-byte vectors, for the scans and decoders with a wide form (each
// asks once and keeps the answer).
inline bool HasWideVectors() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// The first unit equal to c in [p, end), or end.
inline const char16_t* FindUnit(const char16_t* p, const char16_t* end, char16_t c) {
  const Units needle = Splat(c);
  return FindFirst(
      p, end, [needle](Units v) { return Equal(v, needle); }, [c](char16_t u) { return u == c; });
}

// The first unit equal to a or to b in [p, end), or end.
inline const char16_t* FindEitherUnit(const char16_t* p, const char16_t* end, char16_t a, char16_t b) {
  const Units first = Splat(a), second = Splat(b);
  return FindFirst(
      p, end, [first, second](Units v) { return Equal(v, first) | Equal(v, second); },
      [a, b](char16_t u) { return u == a || u == b; });
}

// The first place in [p, end) where all m units of word begin (the word ends by end), or end. The
// candidates are the units equal to word[0], eight at a time from one comparison.
inline const char16_t* FindWord(const char16_t* p, const char16_t* end, const char16_t* word, size_t m) {
  if (m == 0) return p;
  if (static_cast<size_t>(end - p) < m) return end;
  const char16_t* last = end - m;  // the last place the word can begin
  const auto matches = [word, m](const char16_t* at) {
    for (size_t k = 1; k < m; ++k) {
      if (at[k] != word[k]) return false;
    }
    return true;
  };
  const Units needle = Splat(word[0]);
  for (; end - p >= 8; p += 8) {
    for (unsigned mask = LaneMask(Equal(Load(p), needle)); mask != 0; mask &= mask - 1) {
      const char16_t* at = p + LowestLane(mask);
      if (at > last) return end;
      if (matches(at)) return at;
    }
  }
  for (; p <= last; ++p) {
    if (*p == word[0] && matches(p)) return p;
  }
  return end;
}

}  // namespace bridge_scan
