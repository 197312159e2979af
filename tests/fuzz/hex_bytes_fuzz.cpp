// Any text as file data: ceil(L/2) bytes, each (value of first * 16 + value of second) mod 256,
// where a character's value is its digit value, its upper-cased ASCII letter's code minus 55, or 0,
// and a missing last character counts as code 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "filestream/hex_bytes.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_text.h"

namespace {

unsigned Value(char16_t c) {
  if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (c >= u'0' && c <= u'9') return c - 48u;
  if (c >= u'A' && c <= u'Z') return c - 55u;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = fuzz_text::Utf16(data, size);
  const std::vector<BYTE> bytes = decodeHexBytes(text);
  FUZZ_CHECK(bytes.size() == (text.size() + 1) / 2, "%zu characters gave %zu bytes", text.size(), bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char16_t first = text[2 * i];
    const char16_t second = 2 * i + 1 < text.size() ? text[2 * i + 1] : u'\0';
    const unsigned expected = (Value(first) * 16 + Value(second)) % 256;
    FUZZ_CHECK(bytes[i] == expected, "pair %zu (%04x %04x) gave %02x, the rule %02x", i, first, second, bytes[i],
               expected);
  }
  std::u16string spoiled = text;
  const std::span<BYTE> inPlace = decodeHexBytesInPlace(spoiled);
  FUZZ_CHECK(std::equal(inPlace.begin(), inPlace.end(), bytes.begin(), bytes.end()),
             "decoding %zu characters in place gave other bytes", text.size());
  return 0;
}
