// Reference decoding and escaping. Both run once over the text: a span without '&' (or without a
// character to escape) is copied in one piece.
#include "bridge/xml_text.h"

#include <cstdint>

#include "bridge/text_scan.h"

namespace {

const char16_t* FindAmpersand(const char16_t* p, const char16_t* end) { return bridge_scan::FindUnit(p, end, u'&'); }

bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool Matches(const char16_t* p, const char16_t* end, const char16_t* word) {
  for (; *word; ++word, ++p) {
    if (p == end || *p != *word) return false;
  }
  return true;
}

// A numeric reference starting at p (just after "&#"). Returns the position after ';' and sets
// *code, or none when the text is not a well-formed reference to a character.
const char16_t* ParseNumeric(const char16_t* p, const char16_t* end, uint32_t* code) {
  int base = 10;
  if (p != end && *p == u'x') {
    base = 16;
    ++p;
  }
  uint32_t value = 0;
  const char16_t* digits = p;
  for (; p != end; ++p) {
    int digit = base == 16 ? HexValue(*p) : (*p >= u'0' && *p <= u'9' ? *p - u'0' : -1);
    if (digit < 0) break;
    value = value * base + digit;
    if (value > 0x10FFFF) return nullptr;  // no character this large; also keeps value from wrapping
  }
  if (p == digits || p == end || *p != u';' || !IsXmlChar(value)) return nullptr;
  *code = value;
  return p + 1;
}

void AppendCodePoint(std::u16string& out, uint32_t code) {
  if (code < 0x10000) {
    out.push_back(static_cast<char16_t>(code));
  } else {
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  }
}

struct Named {
  const char16_t* text;  // after the '&', including the ';'
  size_t length;
  char16_t value;
};
constexpr Named kNamed[] = {
    {u"amp;", 4, u'&'}, {u"lt;", 3, u'<'}, {u"gt;", 3, u'>'}, {u"quot;", 5, u'"'}, {u"apos;", 5, u'\''},
};

}  // namespace

void AppendXmlDecoded(std::u16string& out, const char16_t* begin, const char16_t* end) {
  const char16_t* p = begin;
  while (true) {
    const char16_t* amp = FindAmpersand(p, end);
    out.append(p, amp);
    if (amp == end) return;
    const char16_t* after = amp + 1;
    const char16_t* next = nullptr;
    if (after != end && *after == u'#') {
      uint32_t code = 0;
      next = ParseNumeric(after + 1, end, &code);
      if (next) AppendCodePoint(out, code);
    } else {
      for (const Named& named : kNamed) {
        if (Matches(after, end, named.text)) {
          out.push_back(named.value);
          next = after + named.length;
          break;
        }
      }
    }
    if (!next) {
      out.push_back(u'&');  // not a reference: the character stands for itself
      next = after;
    }
    p = next;
  }
}

void AppendXmlEscaped(std::u16string& out, const std::u16string& text, bool quote) {
  const char16_t* p = text.data();
  const char16_t* end = p + text.size();
  const char16_t* run = p;
  for (; p != end; ++p) {
    const char16_t* entity;
    switch (*p) {
      case u'&':
        entity = u"&amp;";
        break;
      case u'<':
        entity = u"&lt;";
        break;
      case u'>':
        entity = u"&gt;";
        break;
      case u'"':
        if (!quote) continue;
        entity = u"&quot;";
        break;
      default:
        continue;
    }
    out.append(run, p);
    out.append(entity);
    run = p + 1;
  }
  out.append(run, end);
}
