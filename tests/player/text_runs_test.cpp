// The control's text code works by runs, many units at a time; here it is held to plain versions
// that go one unit or byte at a time, on generated texts: every 16-bit unit at every place in a
// vector block, lone surrogates, NULs, "]]>", the characters that are escaped, malformed bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/player/invoke_text.h"
#include "platform/player/script_text.h"
#include "platform/player/text_runs.h"
#include "platform/win32/com.h"
#include "platform/win32/utf.h"

namespace nubo::player {
namespace {

// ---- the plain versions --------------------------------------------------------------------------

std::u16string PlainEscape(const std::u16string& text, bool inAttribute) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'&') out += u"&amp;";
    else if (c == u'<') out += u"&lt;";
    else if (c == u'>') out += u"&gt;";
    else if (c == u'"' && inAttribute) out += u"&quot;";
    else out.push_back(c);
  }
  return out;
}

std::string PlainCesu(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) win32::AppendUtf8(unit, out);
  return out;
}

// Lenient decoding, one sequence at a time: a lead byte with the continuation bytes it asks for;
// a sequence cut short, overlong or beyond U+10FFFF is one U+FFFD for its lead byte alone.
std::u16string PlainUtf16(const std::string& bytes) {
  std::u16string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const size_t extra = lead < 0x80             ? 0
                         : (lead & 0xE0) == 0xC0 ? 1
                         : (lead & 0xF0) == 0xE0 ? 2
                         : (lead & 0xF8) == 0xF0 ? 3
                                                 : 9;
    if (extra == 0) {
      out.push_back(lead);
      ++i;
      continue;
    }
    uint32_t cp = extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    const uint32_t least = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    size_t taken = 1;
    while (extra != 9 && taken <= extra && i + taken < bytes.size() &&
           (static_cast<unsigned char>(bytes[i + taken]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + taken]) & 0x3F);
      ++taken;
    }
    if (extra == 9 || taken != extra + 1 || cp < least || cp > 0x10FFFF) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += taken;
  }
  return out;
}

std::u16string PlainRequest(const std::u16string& name, const Strings& arguments) {
  std::u16string out = u"<invoke name=\"" + PlainEscape(name, true) + u"\" returntype=\"xml\"><arguments>";
  for (const std::u16string& argument : arguments) out += u"<string>" + PlainEscape(argument, false) + u"</string>";
  return out + u"</arguments></invoke>";
}

std::u16string FromBstr(BSTR text) {
  std::u16string out = text ? std::u16string(text, SysStringLen(text)) : std::u16string(u"(none)");
  SysFreeString(text);
  return out;
}

// ---- the generated texts -------------------------------------------------------------------------

// Each unit alone in a run of plain hex digits, at every place of the 64 units around it, so each
// lands on every lane of a vector block and at the ends of the runs; then every unit in order.
std::vector<std::u16string> EveryUnitEverywhere() {
  std::vector<std::u16string> texts;
  for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const size_t at = unit % 64;
    std::u16string text(64 + unit % 7, u'7');
    text[at] = static_cast<char16_t>(unit);
    texts.push_back(std::move(text));
  }
  std::u16string all;
  for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) all.push_back(static_cast<char16_t>(unit));
  texts.push_back(all);
  return texts;
}

// Random texts from the kinds of unit that matter, in runs long and short.
std::vector<std::u16string> Mixed(size_t count) {
  static const std::u16string pieces[] = {
      u"0123456789abcdef",
      u"&",
      u"<",
      u">",
      u"\"",
      u"]]>",
      std::u16string(1, u'\0'),
      u"\xD800",
      u"\xDBFF",
      u"\xDC00",
      u"\xDFFF",
      u"\U0001F600",
      u"\u00E9",
      u"\u4E16",
      u"\uFFFF",
      u"\uFFFD",
      u"\x7F",
      u"\x80",
      std::u16string(100, u'a'),
      u"&amp;",
  };
  std::mt19937 random(16);
  std::vector<std::u16string> texts;
  for (size_t i = 0; i < count; ++i) {
    std::u16string text;
    const size_t parts = random() % 40;
    for (size_t k = 0; k < parts; ++k) text += pieces[random() % std::size(pieces)];
    texts.push_back(std::move(text));
  }
  return texts;
}

// Byte strings an engine may hold and some it should not: every byte at every place of a block,
// and random bytes weighted towards ASCII.
std::vector<std::string> EngineBytes() {
  std::vector<std::string> texts;
  for (int byte = 0; byte < 256; ++byte) {
    for (size_t at = 0; at < 40; ++at) {
      std::string text(40, 'c');
      text[at] = static_cast<char>(byte);
      texts.push_back(text);
    }
  }
  std::mt19937 random(61);
  for (int i = 0; i < 4000; ++i) {
    std::string text(random() % 120, '\0');
    for (char& c : text) c = static_cast<char>(random() % 3 ? random() % 0x80 : random() % 0x100);
    texts.push_back(std::move(text));
  }
  return texts;
}

// ---- the comparisons -----------------------------------------------------------------------------

TEST(FastTextAgreesWithPlain, EscapingEveryUnitAndMixedTexts) {
  std::vector<std::u16string> texts = EveryUnitEverywhere();
  for (std::u16string& text : Mixed(3000)) texts.push_back(std::move(text));
  for (const std::u16string& text : texts) {
    for (bool inAttribute : {false, true}) {
      ASSERT_EQ(EscapeXmlText(text, inAttribute), PlainEscape(text, inAttribute))
          << "text of " << text.size() << " units, attribute " << inAttribute;
    }
    ASSERT_EQ(WrapStringValue(text), u"<string>" + PlainEscape(text, false) + u"</string>");
  }
}

TEST(FastTextAgreesWithPlain, EncodingAndDecodingEngineText) {
  std::vector<std::u16string> texts = EveryUnitEverywhere();
  for (std::u16string& text : Mixed(3000)) texts.push_back(std::move(text));
  for (const std::u16string& text : texts) {
    const std::string bytes = CesuFromUtf16(text);
    ASSERT_EQ(bytes, PlainCesu(text)) << "text of " << text.size() << " units";
    ASSERT_EQ(Utf16FromCesu(bytes), PlainUtf16(bytes)) << "text of " << text.size() << " units";
  }
  for (const std::string& bytes : EngineBytes()) {
    ASSERT_EQ(Utf16FromCesu(bytes), PlainUtf16(bytes)) << "bytes of size " << bytes.size();
  }
}

TEST(FastTextAgreesWithPlain, RequestsFromShellStringsAndFromEngineText) {
  const std::vector<std::u16string> texts = Mixed(2000);
  for (size_t i = 0; i + 3 < texts.size(); i += 3) {
    const Strings arguments{texts[i + 1], texts[i + 2], u"", texts[i + 3]};
    const std::u16string expected = PlainRequest(texts[i], arguments);
    ASSERT_EQ(BuildInvokeRequest(texts[i], arguments), expected);
    ASSERT_EQ(FromBstr(BuildInvokeRequestBstr(texts[i], arguments)), expected);
  }
  // From the engine, the bytes are read as Utf16FromCesu reads them, malformed ones included.
  const std::vector<std::string> bytes = EngineBytes();
  for (size_t i = 0; i + 2 < bytes.size(); i += 2) {
    const EngineText name{bytes[i]};
    const EngineText arguments[] = {{bytes[i + 1]}, {""}, {bytes[i + 2]}};
    const std::u16string expected =
        PlainRequest(PlainUtf16(bytes[i]), {PlainUtf16(bytes[i + 1]), u"", PlainUtf16(bytes[i + 2])});
    ASSERT_EQ(FromBstr(BuildInvokeRequestBstr(name, arguments)), expected) << "request " << i;
  }
  for (const std::u16string& text : EveryUnitEverywhere()) {
    const std::string engine = CesuFromUtf16(text);
    const EngineText arguments[] = {{engine}};
    ASSERT_EQ(FromBstr(BuildInvokeRequestBstr(EngineText{"FileStreamWriteBytes"}, arguments)),
              PlainRequest(u"FileStreamWriteBytes", {PlainUtf16(engine)}));
  }
}

#if defined(__x86_64__)
TEST(FastTextAgreesWithPlain, WideAndPortableRunsAgree) {
  // Where the processor has 32-byte vectors the control takes the wide runs; the portable ones
  // must find and widen the same: every byte that stops a run at every place of 200, all lengths.
  if (!text_runs::HasWideVectors()) GTEST_SKIP() << "no 32-byte vectors here";
  std::vector<std::string> texts = EngineBytes();
  for (int byte : {0x26, 0x3C, 0x3E, 0x22, 0x80, 0xFF, 0x00, 0x61}) {  // & < > " high bytes, NUL, a
    for (size_t at = 0; at < 200; ++at) {
      std::string text(200, '5');
      text[at] = static_cast<char>(byte);
      texts.push_back(text);
    }
  }
  for (size_t length = 0; length < 300; ++length) texts.push_back(std::string(length, 'f'));
  for (const std::string& text : texts) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    for (unsigned char quote : {'&', '"'}) {
      const size_t run = text_runs::PlainAsciiRun(p, end, '&', '<', '>', quote);
      ASSERT_EQ(text_runs::PlainAsciiRunWide(p, end, '&', '<', '>', quote), run) << "text of " << text.size();
      std::u16string portable(text.size(), u'?'), wide(text.size(), u'?');
      ASSERT_EQ(text_runs::WidenPlainAscii(p, end, '&', '<', '>', quote, portable.data()), run);
      ASSERT_EQ(text_runs::WidenPlainAsciiWide(p, end, '&', '<', '>', quote, wide.data()), run);
      ASSERT_EQ(wide, portable) << "text of " << text.size();
      ASSERT_EQ(portable.substr(0, run), std::u16string(text.begin(), text.begin() + static_cast<ptrdiff_t>(run)));
    }
  }
}
#endif

TEST(FastTextAgreesWithPlain, EngineRequestWithoutArguments) {
  EXPECT_EQ(FromBstr(BuildInvokeRequestBstr(EngineText{"createComplete"}, {})),
            u"<invoke name=\"createComplete\" returntype=\"xml\"><arguments></arguments></invoke>");
}

}  // namespace
}  // namespace nubo::player
