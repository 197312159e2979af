// Both conversions go by runs: ASCII, nearly every character a movie sends, is converted many
// bytes or units at a time, and only other characters go one sequence at a time. The output is
// sized once for the longest result and cut to its length at the end.
#include "platform/player/script_text.h"

#include <cstdint>

#include "platform/player/text_runs.h"

namespace nubo::player {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// One unit (not ASCII) as its own two- or three-byte sequence.
void WriteUnit(char16_t unit, char*& out) {
  if (unit < 0x800) {
    *out++ = static_cast<char>(0xC0 | (unit >> 6));
  } else {
    *out++ = static_cast<char>(0xE0 | (unit >> 12));
    *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
  }
  *out++ = static_cast<char>(0x80 | (unit & 0x3F));
}

}  // namespace

size_t ReadEngineCharacter(std::string_view bytes, size_t i, char16_t* out, size_t* units) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  size_t extra;
  uint32_t cp;
  uint32_t least;
  *units = 1;
  if (lead < 0x80) {
    out[0] = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, least = 0x10000;
  } else {
    out[0] = kReplacement;
    return 1;
  }
  size_t taken = 1;
  while (taken <= extra && i + taken < bytes.size() && (static_cast<unsigned char>(bytes[i + taken]) & 0xC0) == 0x80) {
    cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + taken]) & 0x3F);
    ++taken;
  }
  // A cut-short or overlong sequence, or one beyond U+10FFFF, is one replacement for its lead
  // byte; the continuation bytes that followed it are then read (and replaced) on their own.
  if (taken != extra + 1 || cp < least || cp > 0x10FFFF) {
    out[0] = kReplacement;
    return 1;
  }
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 | (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    *units = 2;
  } else {
    out[0] = static_cast<char16_t>(cp);
  }
  return taken;
}

std::string CesuFromUtf16(std::u16string_view text) {
  std::string out(text.size() * 3, '\0');  // no unit takes more than three bytes
  char* w = out.data();
  const char16_t* p = text.data();
  const char16_t* end = p + text.size();
  while (p != end) {
    const size_t run = text_runs::AsciiUnitRun(p, end);
    text_runs::Narrow(p, run, w);
    p += run, w += run;
    if (p != end) WriteUnit(*p++, w);
  }
  out.resize(static_cast<size_t>(w - out.data()));
  return out;
}

std::u16string Utf16FromCesu(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');  // never more units than bytes
  char16_t* w = out.data();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t run = text_runs::AsciiRun(data + i, data + bytes.size());
    text_runs::Widen(data + i, run, w);
    i += run, w += run;
    if (i == bytes.size()) break;
    size_t units = 0;
    i += ReadEngineCharacter(bytes, i, w, &units);
    w += units;
  }
  out.resize(static_cast<size_t>(w - out.data()));
  return out;
}

}  // namespace nubo::player
