/*
 * Converts text between UTF-8 and UTF-16 one code point at a time: each loop decodes a code point
 * from its input, then an append function writes it in the other encoding. Both loops clear the
 * output first, and a strict failure returns midway, leaving in it whatever was converted before
 * the bad sequence. The lenient forms run the same loops with strict off, where no input makes
 * them fail.
 */
#include "platform/win32/utf.h"

namespace nubo::win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One code point from in[i...]; on an invalid sequence returns false and sets `used` to the
// length of the maximal invalid subpart (at least 1), which becomes one U+FFFD.
bool DecodeUtf8(std::string_view in, size_t i, char32_t& cp, size_t& used) {
  // Plain char may be signed, so without the cast a lead such as 0xE2 could compare as negative
  // and pass for ASCII.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
  unsigned char lead = byte(i);
  used = 1;
  if (lead < 0x80) {
    cp = lead;
    return true;
  }
  size_t length;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which take one
  // byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;  // overlong
    if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;  // overlong
    if (lead == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    return false;
  }
  for (size_t k = 1; k < length; ++k) {
    if (i + k >= in.size()) return false;
    unsigned char b = byte(i + k);
    unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) return false;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    used = k + 1;
  }
  return true;
}

}  // namespace

void AppendUtf16(char32_t cp, std::u16string& out) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // Needs cp up to 0x10FFFF. U+1F600 leaves 0xF600, giving the pair D83D DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool Utf16FromUtf8(std::string_view in, std::u16string& out, bool strict) {
  out.clear();
  // Enough for the whole result: no UTF-8 sequence yields more UTF-16 units than it has bytes.
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    char32_t cp;
    size_t used;
    if (!DecodeUtf8(in, i, cp, used)) {
      if (strict) return false;
      cp = kReplacement;
    }
    AppendUtf16(cp, out);
    // At least 1 even after a bad byte, so the loop always advances.
    i += used;
  }
  return true;
}

bool Utf8FromUtf16(std::u16string_view in, std::string& out, bool strict) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (strict) return false;
      cp = kReplacement;
    }
    AppendUtf8(cp, out);
  }
  return true;
}

std::u16string Utf16FromUtf8(std::string_view in) {
  std::u16string out;
  Utf16FromUtf8(in, out, false);
  return out;
}

std::string Utf8FromUtf16(std::u16string_view in) {
  std::string out;
  Utf8FromUtf16(in, out, false);
  return out;
}

}  // namespace nubo::win32
