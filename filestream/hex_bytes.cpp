// On x86-64, decoding runs 32 characters (16 bytes) per step in 16-byte vectors: the characters
// are narrowed to bytes with saturation (every character from 256 up becomes 255, which is worth 0
// like every character it stands for), each byte's value is found by the rule of the header, and
// each pair of values is folded into one byte. A processor with 32-byte vectors (chosen once, at
// the first call) runs the same steps on 64 characters at a time first. The rest of the text, and
// every text on other machines, goes one pair at a time through a table of the characters below
// 128.
#include "filestream/hex_bytes.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "bridge/text_scan.h"

namespace {

// The value of every character below 128; all others are worth 0.
constexpr std::array<BYTE, 128> MakeDigitTable() {
  std::array<BYTE, 128> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<BYTE>(c - '0');
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<BYTE>(c - 'A' + 10);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<BYTE>(c - 'a' + 10);
  return table;
}
constexpr std::array<BYTE, 128> kDigit = MakeDigitTable();

inline unsigned DigitValue(char16_t c) { return c < 128 ? kDigit[c] : 0; }

#if defined(__SSE2__)
typedef short Shorts __attribute__((vector_size(16)));
typedef unsigned short UShorts __attribute__((vector_size(16)));
typedef char Chars __attribute__((vector_size(16)));
typedef unsigned char UChars __attribute__((vector_size(16)));

inline Shorts Load(const char16_t* p) {
  Shorts units;
  std::memcpy(&units, p, sizeof units);
  return units;
}

// Sixteen characters as bytes; those from 256 up (and, read as signed, from 0x8000 up) saturate.
inline UChars Narrow(const char16_t* p) {
  return reinterpret_cast<UChars>(__builtin_ia32_packuswb128(Load(p), Load(p + 8)));
}

// All ones where value < limit (unsigned), else zero.
inline UChars Below(UChars value, unsigned char limit) { return reinterpret_cast<UChars>(value < limit); }

// The value of sixteen characters: a digit is worth its code minus 48, a letter of either case its
// place in the alphabet plus 10, anything else 0. Setting bit 5 makes a capital small and turns no
// other character into a small letter.
inline UChars Values(UChars c) {
  const UChars digit = c - 48;
  const UChars letter = (c | 0x20) - 97;
  return (Below(digit, 10) & digit) | (Below(letter, 26) & (letter + 10));
}

// Eight bytes from sixteen values: in each 16-bit lane the first value is the low byte
// (little-endian), so the byte is first * 16 + second, kept to 8 bits.
inline Shorts Fold(UChars values) {
  const UShorts lanes = reinterpret_cast<UShorts>(values);
  return reinterpret_cast<Shorts>(((lanes << 4) + (lanes >> 8)) & 0xFF);
}

size_t DecodeBlocks16(const char16_t* text, size_t pairs, BYTE* out, size_t done) {
  for (; pairs - done >= 16; done += 16) {
    const char16_t* p = text + 2 * done;
    const Chars bytes = __builtin_ia32_packuswb128(Fold(Values(Narrow(p))), Fold(Values(Narrow(p + 16))));
    std::memcpy(out + done, &bytes, sizeof bytes);
  }
  return done;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define NUBO_HEX_WIDE 1
#define NUBO_WIDE __attribute__((target("avx2")))
// The same steps, 64 characters (32 bytes) at a time. The packing instructions work within each
// 16-byte half, so each pack is followed by a permutation that puts the four quarters in order.
NUBO_WIDE inline __m256i PackInOrder(__m256i first, __m256i second) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

NUBO_WIDE inline __m256i NarrowWide(const char16_t* p) {
  return PackInOrder(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)));
}

// All ones where value <= limit (unsigned), else zero.
NUBO_WIDE inline __m256i AtMost(__m256i value, char limit) {
  return _mm256_cmpeq_epi8(_mm256_min_epu8(value, _mm256_set1_epi8(limit)), value);
}

NUBO_WIDE inline __m256i ValuesWide(__m256i c) {
  const __m256i digit = _mm256_sub_epi8(c, _mm256_set1_epi8(48));
  const __m256i letter = _mm256_sub_epi8(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), _mm256_set1_epi8(97));
  return _mm256_or_si256(_mm256_and_si256(AtMost(digit, 9), digit),
                         _mm256_and_si256(AtMost(letter, 25), _mm256_add_epi8(letter, _mm256_set1_epi8(10))));
}

NUBO_WIDE inline __m256i FoldWide(__m256i values) {
  return _mm256_and_si256(_mm256_add_epi16(_mm256_slli_epi16(values, 4), _mm256_srli_epi16(values, 8)),
                          _mm256_set1_epi16(0xFF));
}

NUBO_WIDE size_t DecodeBlocks32(const char16_t* text, size_t pairs, BYTE* out) {
  size_t done = 0;
  for (; pairs - done >= 32; done += 32) {
    const char16_t* p = text + 2 * done;
    const __m256i bytes = PackInOrder(FoldWide(ValuesWide(NarrowWide(p))), FoldWide(ValuesWide(NarrowWide(p + 32))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done), bytes);
  }
  return done;
}
#endif

using Blocks = size_t (*)(const char16_t* text, size_t pairs, BYTE* out);

size_t NarrowBlocksOnly(const char16_t* text, size_t pairs, BYTE* out) { return DecodeBlocks16(text, pairs, out, 0); }

#if defined(NUBO_HEX_WIDE)
size_t WideBlocksFirst(const char16_t* text, size_t pairs, BYTE* out) {
  return DecodeBlocks16(text, pairs, out, DecodeBlocks32(text, pairs, out));
}
#endif

size_t DecodeBlocks(const char16_t* text, size_t pairs, BYTE* out) {
#if defined(NUBO_HEX_WIDE)
  static const Blocks blocks = bridge_scan::HasWideVectors() ? &WideBlocksFirst : &NarrowBlocksOnly;
#else
  static const Blocks blocks = &NarrowBlocksOnly;
#endif
  return blocks(text, pairs, out);
}
#else
size_t DecodeBlocks(const char16_t*, size_t, BYTE*) { return 0; }
#endif

// Byte i goes to out[i] once the characters of pairs 0..i are read, so out may be the text itself.
void Decode(const char16_t* p, size_t length, BYTE* out) {
  const size_t pairs = length / 2;
  for (size_t i = DecodeBlocks(p, pairs, out); i < pairs; ++i) {
    out[i] = static_cast<BYTE>(DigitValue(p[2 * i]) * 16 + DigitValue(p[2 * i + 1]));
  }
  if (length % 2) out[pairs] = static_cast<BYTE>(DigitValue(p[length - 1]) * 16);
}

}  // namespace

std::vector<BYTE> decodeHexBytes(const std::u16string& text) {
  std::vector<BYTE> bytes((text.size() + 1) / 2);
  Decode(text.data(), text.size(), bytes.data());
  return bytes;
}

std::span<BYTE> decodeHexBytesInPlace(std::u16string& text) {
  BYTE* out = reinterpret_cast<BYTE*>(text.data());
  Decode(text.data(), text.size(), out);
  return std::span<BYTE>(out, (text.size() + 1) / 2);
}
