// The invoke codec is a delimiter scanner, not an XML parser. It looks only at double quotes, at
// the texts "<arguments>" and "</arguments>", and at '<' and '>':
//   name      = the text between the first two double quotes;
//   arguments = starting at the '>' that ends "<arguments>", each pass takes the text between the
//               next '>' and the following '<', then skips to the '>' after that '<'; the passes
//               stop at the character just before "</arguments>" or when a delimiter runs out.
// Element names are never looked at, so every argument is a string. What the scanner cuts out is
// reference-decoded, and what BuildInvokeXml puts in is escaped, as the player does on its side.
// Every scan is one forward pass, so the whole parse is linear in the request.
#include "bridge/invoke_xml.h"

#include <cstddef>

#include "bridge/xml_text.h"

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

size_t FindChar(const std::u16string& text, char16_t c, size_t from) {
  const char16_t* data = text.data();
  const size_t n = text.size();
  for (size_t i = from; i < n; ++i) {
    if (data[i] == c) return i;
  }
  return kNone;
}

size_t FindText(const std::u16string& text, const std::u16string_view word, size_t from) {
  const size_t n = text.size();
  const size_t m = word.size();
  if (m > n) return kNone;
  for (size_t i = FindChar(text, word[0], from); i != kNone && i + m <= n; i = FindChar(text, word[0], i + 1)) {
    if (std::u16string_view(text.data() + i, m) == word) return i;
  }
  return kNone;
}

std::u16string Decoded(const std::u16string& text, size_t begin, size_t end) {
  std::u16string out;
  out.reserve(end - begin);
  AppendXmlDecoded(out, text.data() + begin, text.data() + end);
  return out;
}

}  // namespace

std::u16string ParseInvokeName(const std::u16string& request) {
  size_t q1 = FindChar(request, u'"', 0);
  if (q1 == kNone) return std::u16string();
  size_t q2 = FindChar(request, u'"', q1 + 1);
  if (q2 == kNone || q2 <= q1 + 1) return std::u16string();
  return Decoded(request, q1 + 1, q2);
}

void ParseInvokeArguments(const std::u16string& request, std::vector<std::u16string>& arguments) {
  size_t a = FindText(request, u"<arguments>", 0);
  if (a == kNone) return;
  size_t b = FindChar(request, u'>', a + 1);
  if (b == kNone) return;
  size_t z = FindText(request, u"</arguments>", 0);
  // The limit is the character before "</arguments>"; at position 0 nothing lies before it.
  const bool limited = z != kNone;
  while (!limited || (z > 0 && b < z - 1)) {
    size_t d = FindChar(request, u'>', b + 1);
    if (d == kNone) return;
    size_t e = FindChar(request, u'<', d + 1);
    if (e == kNone) return;
    arguments.push_back(Decoded(request, d + 1, e));
    b = FindChar(request, u'>', e + 1);
    if (b == kNone) return;
  }
}

std::u16string BuildInvokeXml(const std::u16string& name, std::span<const std::u16string> arguments) {
  static constexpr std::u16string_view kHead = u"<invoke name=\"";
  static constexpr std::u16string_view kMiddle = u"\" returntype=\"xml\"><arguments>";
  static constexpr std::u16string_view kOpen = u"<string>";
  static constexpr std::u16string_view kClose = u"</string>";
  static constexpr std::u16string_view kTail = u"</arguments></invoke>";
  size_t length = kHead.size() + name.size() + kMiddle.size() + kTail.size();
  for (const std::u16string& argument : arguments) length += kOpen.size() + argument.size() + kClose.size();
  std::u16string out;
  out.reserve(length);  // exact unless something needs escaping
  out.append(kHead);
  AppendXmlEscaped(out, name, true);
  out.append(kMiddle);
  for (const std::u16string& argument : arguments) {
    out.append(kOpen);
    AppendXmlEscaped(out, argument, false);
    out.append(kClose);
  }
  out.append(kTail);
  return out;
}
