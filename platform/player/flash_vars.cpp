/*
 * Splits FlashVars text on its separators first and decodes each name and value afterwards, so an
 * escaped %26 or %3D ends up as text and does not split a pair.
 */
#include "platform/player/flash_vars.h"

#include "platform/win32/utf.h"

namespace nubo::player {
namespace {

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

std::u16string DecodeFlashVarText(const std::u16string& text) {
  std::u16string out;
  std::string bytes;  // a run of %XX escapes, decoded together so multi-byte characters survive
  auto flush = [&] {
    if (bytes.empty()) return;
    out += nubo::win32::Utf16FromUtf8(bytes);
    bytes.clear();
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == u'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 3;
      continue;
    }
    // Pending bytes go out before the plain character to keep the order: in "%C3%A9t" the two
    // bytes become one é, then t follows.
    flush();
    out.push_back(text[i++]);
  }
  flush();
  return out;
}

void AppendFlashVars(const std::u16string& text, FlashVarPairs* pairs) {
  size_t start = 0;
  // When no '&' is left, start moves to one past the size and ends the loop; after a trailing '&'
  // it equals the size and yields one empty piece.
  while (start <= text.size()) {
    size_t end = text.find(u'&', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string piece = text.substr(start, end - start);
    if (!piece.empty()) {
      // Only the first '=' splits: a=b=c gives the name a and the value b=c.
      const size_t eq = piece.find(u'=');
      std::u16string name = DecodeFlashVarText(piece.substr(0, eq));
      std::u16string value = eq == std::u16string::npos ? std::u16string() : DecodeFlashVarText(piece.substr(eq + 1));
      if (!name.empty()) pairs->emplace_back(std::move(name), std::move(value));
    }
    start = end + 1;
  }
}

}  // namespace nubo::player
