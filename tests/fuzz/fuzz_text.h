// Turning a fuzzer's bytes into the texts the entry points take.
//
// Model: the bytes are read as a lenient UTF-8 that reaches every UTF-16 code unit, so seed files
// stay readable text while the fuzzer can still make any string:
//   - a well-formed sequence gives its character (beyond the BMP: a surrogate pair);
//   - a three-byte sequence for a surrogate (ED A0 80 ..) gives that lone unit;
//   - the overlong pair C0 80 gives U+0000, so a NUL byte is free to separate pieces;
//   - any other byte gives the unit of its own value (Latin-1), so nothing is lost.
// Pieces are separated by a NUL byte: the first is the name, the rest its arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_text {

inline std::u16string Utf16(const uint8_t* data, size_t size) {
  std::u16string out;
  out.reserve(size);
  size_t i = 0;
  auto continuation = [&](size_t at) { return at < size && (data[at] & 0xC0) == 0x80; };
  while (i < size) {
    const uint8_t b = data[i];
    if (b == 0xC0 && i + 1 < size && data[i + 1] == 0x80) {
      out.push_back(u'\0');
      i += 2;
    } else if (b >= 0xC2 && b <= 0xDF && continuation(i + 1)) {
      out.push_back(static_cast<char16_t>(((b & 0x1F) << 6) | (data[i + 1] & 0x3F)));
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF && continuation(i + 1) && continuation(i + 2)) {
      const uint32_t c = ((b & 0x0F) << 12) | ((data[i + 1] & 0x3F) << 6) | (data[i + 2] & 0x3F);
      if (c < 0x800) {
        out.push_back(b);  // overlong: the lead byte stands for itself
        ++i;
        continue;
      }
      out.push_back(static_cast<char16_t>(c));
      i += 3;
    } else if (b >= 0xF0 && b <= 0xF4 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
      const uint32_t c =
          ((b & 0x07) << 18) | ((data[i + 1] & 0x3F) << 12) | ((data[i + 2] & 0x3F) << 6) | (data[i + 3] & 0x3F);
      if (c < 0x10000 || c > 0x10FFFF) {
        out.push_back(b);
        ++i;
        continue;
      }
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      i += 4;
    } else {
      out.push_back(b);
      ++i;
    }
  }
  return out;
}

// The NUL-separated pieces, each read as above; always at least one (possibly empty).
inline std::vector<std::u16string> Pieces(const uint8_t* data, size_t size) {
  std::vector<std::u16string> pieces;
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      pieces.push_back(Utf16(data + start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

// For messages when a check fails: the units in hexadecimal.
inline std::string Dump(const std::u16string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out.push_back(static_cast<char>(unit));
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 0xF]);
    }
  }
  return out;
}

}  // namespace fuzz_text
