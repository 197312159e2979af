#include "filestream/hex_bytes.h"

#include <array>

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

}  // namespace

std::vector<BYTE> decodeHexBytes(const std::u16string& text) {
  const size_t length = text.size();
  const char16_t* p = text.data();
  std::vector<BYTE> bytes((length + 1) / 2);
  const size_t pairs = length / 2;
  BYTE* out = bytes.data();
  for (size_t i = 0; i < pairs; ++i) {
    out[i] = static_cast<BYTE>(DigitValue(p[2 * i]) * 16 + DigitValue(p[2 * i + 1]));
  }
  if (length % 2) out[pairs] = static_cast<BYTE>(DigitValue(p[length - 1]) * 16);
  return bytes;
}
