// Runs of plain text, measured many units at a time: the control converts and escapes texts of
// millions of units (a movie's file writes), and nearly all of each is plain ASCII, so the work
// goes by runs, one character at a time only where something is special. The vectors are the
// compiler's portable vector extension; on x86-64 a lane mask is one instruction. Layer-internal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nubo::player::text_runs {

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint16_t Units8 __attribute__((vector_size(16)));
typedef uint16_t Units16 __attribute__((vector_size(32)));
typedef uint8_t Bytes8 __attribute__((vector_size(8)));

template <typename Vector>
inline Vector Load(const void* p) {
  Vector v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Whether the top bit of any byte is set (a comparison result's lanes are all ones or zero).
inline bool Any(Bytes16 hits) {
#if defined(__SSE2__)
  return __builtin_ia32_pmovmskb128(reinterpret_cast<char __attribute__((vector_size(16)))>(hits)) != 0;
#else
  uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  return ((halves[0] | halves[1]) & 0x8080808080808080ull) != 0;
#endif
}

// Sixteen bytes with the top bit set where a byte is a, b, c or d or from 0x80 up (which shows in
// Any as it stands, so only the four need comparing).
inline Bytes16 Stops(Bytes16 v, unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
  return v | reinterpret_cast<Bytes16>((v == a) | (v == b) | (v == c) | (v == d));
}

inline bool IsStop(unsigned char byte, unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
  return byte >= 0x80 || byte == a || byte == b || byte == c || byte == d;
}

// The length of the run at p of bytes below 0x80 that are none of a, b, c and d (repeat one to
// look for fewer): 64 bytes at a time, then 16, then one.
inline size_t PlainAsciiRun(const unsigned char* p, const unsigned char* end, unsigned char a, unsigned char b,
                            unsigned char c, unsigned char d) {
  const unsigned char* start = p;
  const auto hits = [a, b, c, d](const unsigned char* q) { return Stops(Load<Bytes16>(q), a, b, c, d); };
  for (; end - p >= 64; p += 64) {
    if (Any(hits(p) | hits(p + 16) | hits(p + 32) | hits(p + 48))) break;
  }
  for (; end - p >= 16; p += 16) {
    if (Any(hits(p))) break;
  }
  while (p != end && !IsStop(*p, a, b, c, d)) ++p;
  return static_cast<size_t>(p - start);
}

// The same run, written out as units as it is found; its length.
inline size_t WidenPlainAscii(const unsigned char* p, const unsigned char* end, unsigned char a, unsigned char b,
                              unsigned char c, unsigned char d, char16_t* out) {
  const unsigned char* start = p;
  for (; end - p >= 16; p += 16, out += 16) {
    const Bytes16 v = Load<Bytes16>(p);
    if (Any(Stops(v, a, b, c, d))) break;
    const Units16 units = __builtin_convertvector(v, Units16);
    std::memcpy(out, &units, sizeof units);
  }
  for (; p != end && !IsStop(*p, a, b, c, d); ++p) *out++ = *p;
  return static_cast<size_t>(p - start);
}

// The length of the run at p of units that are none of a, b, c and d: 32 units at a time, then 8,
// then one.
inline size_t PlainRun(const char16_t* p, const char16_t* end, char16_t a, char16_t b, char16_t c, char16_t d) {
  const char16_t* start = p;
  // Compared as plain 16-bit numbers: clang 14 cannot splat a char16_t into a vector.
  const uint16_t ua = a, ub = b, uc = c, ud = d;
  const auto hits = [ua, ub, uc, ud](const char16_t* q) {
    const Units8 v = Load<Units8>(q);
    return reinterpret_cast<Bytes16>((v == ua) | (v == ub) | (v == uc) | (v == ud));
  };
  for (; end - p >= 32; p += 32) {
    if (Any(hits(p) | hits(p + 8) | hits(p + 16) | hits(p + 24))) break;
  }
  for (; end - p >= 8; p += 8) {
    if (Any(hits(p))) break;
  }
  while (p != end && *p != a && *p != b && *p != c && *p != d) ++p;
  return static_cast<size_t>(p - start);
}

#if defined(__x86_64__)
// The same two runs 32 bytes at a time, for processors with 32-byte vectors (most x86-64 ones
// today): the control's share of a large write is mostly these two loops. The rest of a run after
// the last whole block goes through the portable versions.
typedef uint8_t Bytes32 __attribute__((vector_size(32)));

inline bool HasWideVectors() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}

__attribute__((target("avx2"))) inline Bytes32 Stops32(const unsigned char* p, unsigned char a, unsigned char b,
                                                       unsigned char c, unsigned char d) {
  Bytes32 v;
  std::memcpy(&v, p, sizeof v);
  return v | reinterpret_cast<Bytes32>((v == a) | (v == b) | (v == c) | (v == d));
}

__attribute__((target("avx2"))) inline bool Any32(Bytes32 v) {
  return __builtin_ia32_pmovmskb256(reinterpret_cast<char __attribute__((vector_size(32)))>(v)) != 0;
}

__attribute__((target("avx2"))) inline size_t PlainAsciiRunWide(const unsigned char* p, const unsigned char* end,
                                                                unsigned char a, unsigned char b, unsigned char c,
                                                                unsigned char d) {
  const unsigned char* start = p;
  for (; end - p >= 128; p += 128) {
    if (Any32(Stops32(p, a, b, c, d) | Stops32(p + 32, a, b, c, d) | Stops32(p + 64, a, b, c, d) |
              Stops32(p + 96, a, b, c, d))) {
      break;
    }
  }
  for (; end - p >= 32 && !Any32(Stops32(p, a, b, c, d)); p += 32) {
  }
  return static_cast<size_t>(p - start) + PlainAsciiRun(p, end, a, b, c, d);
}

__attribute__((target("avx2"))) inline size_t WidenPlainAsciiWide(const unsigned char* p, const unsigned char* end,
                                                                  unsigned char a, unsigned char b, unsigned char c,
                                                                  unsigned char d, char16_t* out) {
  const unsigned char* start = p;
  for (; end - p >= 32 && !Any32(Stops32(p, a, b, c, d)); p += 32, out += 32) {
    const Units16 low = __builtin_convertvector(Load<Bytes16>(p), Units16);
    const Units16 high = __builtin_convertvector(Load<Bytes16>(p + 16), Units16);
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 16, &high, sizeof high);
  }
  return static_cast<size_t>(p - start) + WidenPlainAscii(p, end, a, b, c, d, out);
}
#endif

// Bytes below 0x80, written out as units.
inline void Widen(const unsigned char* p, size_t n, char16_t* out) {
  for (; n >= 16; p += 16, out += 16, n -= 16) {
    const Units16 units = __builtin_convertvector(Load<Bytes16>(p), Units16);
    std::memcpy(out, &units, sizeof units);
  }
  while (n--) *out++ = *p++;
}

// The length of the run at p of bytes below 0x80.
inline size_t AsciiRun(const unsigned char* p, const unsigned char* end) {
  const unsigned char* start = p;
  for (; end - p >= 64; p += 64) {
    if (Any(Load<Bytes16>(p) | Load<Bytes16>(p + 16) | Load<Bytes16>(p + 32) | Load<Bytes16>(p + 48))) break;
  }
  for (; end - p >= 16; p += 16) {
    if (Any(Load<Bytes16>(p))) break;
  }
  while (p != end && *p < 0x80) ++p;
  return static_cast<size_t>(p - start);
}

// The length of the run at p of units below 0x80.
inline size_t AsciiUnitRun(const char16_t* p, const char16_t* end) {
  const char16_t* start = p;
  const Units8 limit = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F};
  for (; end - p >= 8; p += 8) {
    if (Any(reinterpret_cast<Bytes16>(Load<Units8>(p) > limit))) break;
  }
  while (p != end && *p < 0x80) ++p;
  return static_cast<size_t>(p - start);
}

// Units below 0x80, written out as bytes.
inline void Narrow(const char16_t* p, size_t n, char* out) {
  for (; n >= 8; p += 8, out += 8, n -= 8) {
    const Bytes8 bytes = __builtin_convertvector(Load<Units8>(p), Bytes8);
    std::memcpy(out, &bytes, sizeof bytes);
  }
  while (n--) *out++ = static_cast<char>(*p++);
}

}  // namespace nubo::player::text_runs
