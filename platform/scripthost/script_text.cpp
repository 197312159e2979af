/*
 * Turns the bytes of a script file into the UTF-8 text the interpreter works on, builds such a
 * file from UTF-16, and turns that text back into UTF-16 units. Decoding and WideFromScriptText
 * share one departure from strict UTF-8: a surrogate without its partner travels as three bytes of
 * its own, so it is not lost on the way.
 */
#include "platform/scripthost/script_text.h"

#include "platform/win32/utf.h"

namespace nubo::scripthost {
namespace {

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string FromUtf16Le(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  const size_t units = bytes.size() / 2;
  auto unitAt = [&](size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  for (size_t i = 0; i < units; ++i) {
    char32_t unit = unitAt(i);
    // Two units join only when both halves are there: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, and the extra ++i skips the second half.
    if (IsHighSurrogate(unit) && i + 1 < units && IsLowSurrogate(unitAt(i + 1))) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00);
      ++i;
    }
    win32::AppendUtf8(unit, text);
  }
  if (bytes.size() % 2) win32::AppendUtf8(0xFFFD, text);
  return text;
}

}  // namespace

std::string UnicodeScriptFile(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::string ScriptTextFromFile(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return FromUtf16Le(bytes.substr(2));
  std::string text;
  text.reserve(bytes.size());
  // The cast keeps bytes from 0x80 up from turning negative: E9 becomes U+00E9.
  for (char byte : bytes) win32::AppendUtf8(static_cast<unsigned char>(byte), text);
  return text;
}

// As UTF-8, but a surrogate's three bytes stand for that unit alone.
std::optional<std::u16string> WideFromScriptText(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    // The least code point for each length, indexed by length, so overlong forms are refused: E0
    // 9F BF decodes to 0x7FF, below 0x800. Surrogates pass, since the text may hold lone ones.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp == 0 || cp < least[length] || cp > 0x10FFFF) return std::nullopt;
    win32::AppendUtf16(cp, wide);
    i += length;
  }
  return wide;
}

}  // namespace nubo::scripthost
