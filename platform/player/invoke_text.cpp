#include "platform/player/invoke_text.h"

#include <map>
#include <string_view>
#include <utility>

#include "platform/win32/utf.h"

namespace nubo::player {
namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c == u'-' || c == u':' || c == u'.';
}

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The reference starting at text[at] ('&'), decoded into out; false when it is not well formed.
// Only letters, digits and '#' can stand between '&' and ';', so the scan stops at the first other
// character: a text full of bare ampersands is read in one pass, not once per ampersand.
bool DecodeReference(const std::u16string& text, size_t at, std::u16string& out, size_t& used) {
  size_t semi = at + 1;
  while (semi < text.size() && (IsAsciiAlnum(text[semi]) || text[semi] == u'#')) ++semi;
  if (semi >= text.size() || text[semi] != u';') return false;
  const std::u16string_view body(text.data() + at + 1, semi - at - 1);
  used = semi - at + 1;
  static constexpr std::pair<std::u16string_view, char16_t> kNamed[] = {
      {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}};
  for (const auto& [name, character] : kNamed) {
    if (body == name) {
      out.push_back(character);
      return true;
    }
  }
  if (body.size() < 2 || body[0] != u'#') return false;
  const bool hex = body[1] == u'x';
  const size_t first = hex ? 2 : 1;
  if (first >= body.size()) return false;
  char32_t cp = 0;
  for (size_t i = first; i < body.size(); ++i) {
    const int digit = hex ? HexValue(body[i]) : (body[i] >= u'0' && body[i] <= u'9' ? body[i] - u'0' : -1);
    if (digit < 0) return false;
    cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    if (cp > 0x10FFFF) return false;
  }
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  nubo::win32::AppendUtf16(cp, out);
  return true;
}

// A forward reader over one of the control's small XML forms.
class Reader {
 public:
  explicit Reader(const std::u16string& text) : text_(text) {}

  void SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  bool Peek(std::u16string_view literal) const { return text_.compare(pos_, literal.size(), literal) == 0; }
  bool Consume(std::u16string_view literal) {
    if (!Peek(literal)) return false;
    pos_ += literal.size();
    return true;
  }
  std::u16string ReadName() {
    const size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // After "<name": attributes up to '>' or "/>". False when the tag does not close properly.
  bool ReadAttributes(std::map<std::u16string, std::u16string>* attributes, bool* selfClosing) {
    for (;;) {
      SkipSpace();
      if (Consume(u"/>")) {
        *selfClosing = true;
        return true;
      }
      if (Consume(u">")) {
        *selfClosing = false;
        return true;
      }
      const std::u16string key = ReadName();
      if (key.empty()) return false;
      SkipSpace();
      if (!Consume(u"=")) return false;
      SkipSpace();
      if (AtEnd() || (text_[pos_] != u'"' && text_[pos_] != u'\'')) return false;
      const char16_t quote = text_[pos_++];
      const size_t end = text_.find(quote, pos_);
      if (end == std::u16string::npos) return false;
      (*attributes)[key] = DecodeXmlEntities(text_.substr(pos_, end - pos_));
      pos_ = end + 1;
    }
  }

  // Text up to the next '<', decoded.
  std::u16string ReadText() {
    const size_t end = std::min(text_.find(u'<', pos_), text_.size());
    std::u16string raw = text_.substr(pos_, end - pos_);
    pos_ = end;
    return DecodeXmlEntities(raw);
  }

  bool ReadClosingTag(const std::u16string& name) {
    if (!Consume(u"</")) return false;
    if (ReadName() != name) return false;
    SkipSpace();
    return Consume(u">");
  }

  // One value element; *value is none for null and undefined.
  bool ReadValue(std::optional<std::u16string>* value) {
    if (!Consume(u"<")) return false;
    const std::u16string name = ReadName();
    std::map<std::u16string, std::u16string> attributes;
    bool selfClosing = false;
    if (!ReadAttributes(&attributes, &selfClosing)) return false;
    const bool text = name == u"string" || name == u"number";
    const bool constant = name == u"true" || name == u"false" || name == u"null" || name == u"undefined";
    if (!text && !constant) return false;
    std::u16string content;
    if (!selfClosing) {
      if (text) content = ReadText();
      if (!ReadClosingTag(name)) return false;
    }
    if (name == u"number" && content.empty()) return false;
    if (text) {
      *value = content;
    } else if (name == u"true" || name == u"false") {
      *value = name;
    } else {
      value->reset();
    }
    return true;
  }

 private:
  const std::u16string& text_;
  size_t pos_ = 0;
};

}  // namespace

std::u16string EscapeXmlText(const std::u16string& text, bool inAttribute) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"':
        if (inAttribute) {
          out += u"&quot;";
          break;
        }
        out.push_back(c);
        break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::u16string DecodeXmlEntities(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t used = 0;
    if (text[i] == u'&' && DecodeReference(text, i, out, used)) {
      i += used;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

std::u16string BuildInvokeRequest(const std::u16string& name, const Strings& arguments) {
  std::u16string out = u"<invoke name=\"" + EscapeXmlText(name, true) + u"\" returntype=\"xml\"><arguments>";
  for (const auto& argument : arguments) out += WrapStringValue(argument);
  out += u"</arguments></invoke>";
  return out;
}

bool ParseInvokeRequest(const std::u16string& request, std::u16string* name, Strings* arguments) {
  Reader in(request);
  in.SkipSpace();
  if (!in.Consume(u"<") || in.ReadName() != u"invoke") return false;
  std::map<std::u16string, std::u16string> attributes;
  bool selfClosing = false;
  if (!in.ReadAttributes(&attributes, &selfClosing)) return false;
  auto found = attributes.find(u"name");
  if (found == attributes.end()) return false;
  Strings parsed;
  if (!selfClosing) {
    in.SkipSpace();
    if (in.Consume(u"<arguments")) {
      std::map<std::u16string, std::u16string> unused;
      bool emptyList = false;
      if (!in.ReadAttributes(&unused, &emptyList)) return false;
      if (!emptyList) {
        for (;;) {
          in.SkipSpace();
          if (in.Peek(u"</")) break;
          std::optional<std::u16string> value;
          if (!in.ReadValue(&value)) return false;
          parsed.push_back(value.value_or(std::u16string()));
        }
        if (!in.ReadClosingTag(u"arguments")) return false;
      }
      in.SkipSpace();
    }
    if (!in.ReadClosingTag(u"invoke")) return false;
  }
  in.SkipSpace();
  if (!in.AtEnd()) return false;
  *name = found->second;
  *arguments = std::move(parsed);
  return true;
}

std::u16string WrapStringValue(const std::u16string& value) {
  return u"<string>" + EscapeXmlText(value, false) + u"</string>";
}

bool ParseReturnValue(const std::u16string& text, std::optional<std::u16string>* value) {
  Reader in(text);
  in.SkipSpace();
  std::optional<std::u16string> parsed;
  if (!in.ReadValue(&parsed)) return false;
  in.SkipSpace();
  if (!in.AtEnd()) return false;
  *value = std::move(parsed);
  return true;
}

}  // namespace nubo::player
