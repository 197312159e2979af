#include "platform/player/script_text.h"

#include <cstdint>

#include "platform/win32/utf.h"

namespace nubo::player {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

std::string CesuFromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t unit : text) nubo::win32::AppendUtf8(unit, out);
  return out;
}

std::u16string Utf16FromCesu(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    size_t extra;
    uint32_t cp;
    uint32_t least;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, least = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    size_t taken = 1;
    while (taken <= extra && i + taken < bytes.size() &&
           (static_cast<unsigned char>(bytes[i + taken]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + taken]) & 0x3F);
      ++taken;
    }
    // A cut-short or overlong sequence, or one beyond U+10FFFF, is one replacement for its lead
    // byte; the continuation bytes that followed it are then read (and replaced) on their own.
    if (taken != extra + 1 || cp < least || cp > 0x10FFFF) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += taken;
  }
  return out;
}

}  // namespace nubo::player
