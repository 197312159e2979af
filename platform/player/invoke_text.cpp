#include "platform/player/invoke_text.h"

#include <cstring>
#include <map>
#include <span>
#include <string_view>
#include <utility>

#include "platform/player/script_text.h"
#include "platform/player/text_runs.h"
#include "platform/win32/com.h"
#include "platform/win32/utf.h"

namespace nubo::player {
namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
         c == u':' || c == u'.';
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

constexpr std::u16string_view kHead = u"<invoke name=\"";
constexpr std::u16string_view kMiddle = u"\" returntype=\"xml\"><arguments>";
constexpr std::u16string_view kOpen = u"<string>";
constexpr std::u16string_view kClose = u"</string>";
constexpr std::u16string_view kTail = u"</arguments></invoke>";
constexpr size_t kLongestBstr = 0x7FFFFFF0;  // a BSTR's byte count fits 32 bits

std::u16string_view Entity(char16_t c) {
  switch (c) {
    case u'&':
      return u"&amp;";
    case u'<':
      return u"&lt;";
    case u'>':
      return u"&gt;";
    default:
      return u"&quot;";
  }
}

// Where the pieces of a text go: Measure counts them, Append and Write put them in place. A piece
// is units as they stand or, from the engine's text, the run of plain ASCII bytes at a place,
// taken as units (found by the sink: Write widens the bytes in the same pass that finds them).
struct Measure {
  size_t length = 0;
  void Units(const char16_t*, size_t n) { length += n; }
  size_t PlainAscii(const unsigned char* p, const unsigned char* end, unsigned char quote) {
#if defined(__x86_64__)
    const size_t n = text_runs::HasWideVectors() ? text_runs::PlainAsciiRunWide(p, end, '&', '<', '>', quote)
                                                 : text_runs::PlainAsciiRun(p, end, '&', '<', '>', quote);
#else
    const size_t n = text_runs::PlainAsciiRun(p, end, '&', '<', '>', quote);
#endif
    length += n;
    return n;
  }
};

struct Append {
  std::u16string& out;
  void Units(const char16_t* p, size_t n) { out.append(p, n); }
};

struct Write {
  char16_t* out;
  void Units(const char16_t* p, size_t n) {
    std::memcpy(out, p, n * sizeof(char16_t));
    out += n;
  }
  size_t PlainAscii(const unsigned char* p, const unsigned char* end, unsigned char quote) {
#if defined(__x86_64__)
    const size_t n = text_runs::HasWideVectors() ? text_runs::WidenPlainAsciiWide(p, end, '&', '<', '>', quote, out)
                                                 : text_runs::WidenPlainAscii(p, end, '&', '<', '>', quote, out);
#else
    const size_t n = text_runs::WidenPlainAscii(p, end, '&', '<', '>', quote, out);
#endif
    out += n;
    return n;
  }
};

// Write for a text guessed to be all plain ASCII, with room for exactly that: it stops writing at
// the first byte that is not (a special character, or one beyond ASCII) and says so.
struct WritePlain {
  Write write;
  bool plain = true;
  void Units(const char16_t* p, size_t n) {
    if (plain) write.Units(p, n);
  }
  size_t PlainAscii(const unsigned char* p, const unsigned char* end, unsigned char quote) {
    if (!plain) return static_cast<size_t>(end - p);
    const size_t n = write.PlainAscii(p, end, quote);
    if (p + n == end) return n;
    plain = false;
    return static_cast<size_t>(end - p);  // the rest is not read: the guess was wrong
  }
};

void Put(std::u16string_view piece, auto& sink) { sink.Units(piece.data(), piece.size()); }

// The escaped text as pieces in order: the runs that need no escaping as they stand, each special
// character as its reference.
template <typename Sink>
void EscapedPieces(std::u16string_view text, bool inAttribute, Sink& sink) {
  const char16_t* p = text.data();
  const char16_t* end = p + text.size();
  const char16_t quote = inAttribute ? u'"' : u'&';
  while (p != end) {
    const size_t run = text_runs::PlainRun(p, end, u'&', u'<', u'>', quote);
    if (run) sink.Units(p, run);
    p += run;
    if (p != end) Put(Entity(*p++), sink);
  }
}

// The same for the engine's bytes, read as Utf16FromCesu reads them: the escaping and the
// conversion are one pass.
template <typename Sink>
void EscapedPieces(EngineText text, bool inAttribute, Sink& sink) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.bytes.data());
  const auto* end = data + text.bytes.size();
  const unsigned char quote = inAttribute ? '"' : '&';
  size_t i = 0;
  while (i < text.bytes.size()) {
    i += sink.PlainAscii(data + i, end, quote);
    if (i == text.bytes.size()) break;
    if (data[i] < 0x80) {
      Put(Entity(data[i++]), sink);
      continue;
    }
    char16_t units[2];
    size_t count = 0;
    i += ReadEngineCharacter(text.bytes, i, units, &count);
    sink.Units(units, count);  // never special: every special character is ASCII
  }
}

template <typename Name, typename Arguments, typename Sink>
void RequestPieces(const Name& name, const Arguments& arguments, Sink& sink) {
  Put(kHead, sink);
  EscapedPieces(name, true, sink);
  Put(kMiddle, sink);
  for (const auto& argument : arguments) {
    Put(kOpen, sink);
    EscapedPieces(argument, false, sink);
    Put(kClose, sink);
  }
  Put(kTail, sink);
}

// A text made of pieces, in one allocation of its length: pieces(sink) is walked twice, once to
// measure and once to put them in place.
template <typename Pieces>
std::u16string Build(Pieces&& pieces) {
  Measure measure;
  pieces(measure);
  std::u16string out;
  out.reserve(measure.length);
  Append append{out};
  pieces(append);
  return out;
}

template <typename Pieces>
BSTR BuildBstr(Pieces&& pieces) {
  Measure measure;
  pieces(measure);
  if (measure.length > kLongestBstr) return nullptr;
  // Every character is written below: nothing to fill first.
  BSTR text = nubo::win32::AllocateBstrToFill(static_cast<UINT>(measure.length));
  if (!text) return nullptr;
  Write write{text};
  pieces(write);
  return text;
}

// The same for a request whose texts are all plain ASCII, nearly every one a movie sends (the hex
// of its file writes): then its length is known without the measuring pass, and it is made in one
// pass. Otherwise, as BuildBstr makes it.
template <typename Pieces>
BSTR BuildBstrGuessingPlain(Pieces&& pieces, size_t plainLength) {
  if (plainLength <= kLongestBstr) {
    BSTR text = nubo::win32::AllocateBstrToFill(static_cast<UINT>(plainLength));
    if (!text) return nullptr;
    WritePlain write{Write{text}};
    pieces(write);
    if (write.plain) return text;
    SysFreeString(text);
  }
  return BuildBstr(pieces);
}

}  // namespace

std::u16string EscapeXmlText(const std::u16string& text, bool inAttribute) {
  return Build([&](auto& sink) { EscapedPieces(text, inAttribute, sink); });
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
  return Build([&](auto& sink) { RequestPieces(name, arguments, sink); });
}

BSTR BuildInvokeRequestBstr(const std::u16string& name, const Strings& arguments) {
  return BuildBstr([&](auto& sink) { RequestPieces(name, arguments, sink); });
}

BSTR BuildInvokeRequestBstr(EngineText name, std::span<const EngineText> arguments) {
  size_t plainLength = kHead.size() + name.bytes.size() + kMiddle.size() + kTail.size();
  for (const EngineText& argument : arguments) plainLength += kOpen.size() + argument.bytes.size() + kClose.size();
  return BuildBstrGuessingPlain([&](auto& sink) { RequestPieces(name, arguments, sink); }, plainLength);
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
  return Build([&](auto& sink) {
    Put(kOpen, sink);
    EscapedPieces(value, false, sink);
    Put(kClose, sink);
  });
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
