// Text between the shell's UTF-16 and the script engine's byte strings.
#include "platform/player/script_text.h"

#include <gtest/gtest.h>

#include <string>

namespace nubo::player {
namespace {

using namespace std::string_literals;

TEST(EngineTextDecoding, ReadsCesuUtf8AndReplacesMalformedBytes) {
  struct Row {
    std::string bytes;
    std::u16string text;
  } rows[] = {
      {"abc", u"abc"},
      {"a\0b"s, u"a\0b"s},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE4\xB8\x96", u"\u4E16"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},                // UTF-8 beyond the BMP: a pair
      {"\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},        // the same as two CESU surrogates
      {"\xED\xA0\x80x", u"\xD800x"},                      // a lone surrogate stays a unit
      {"\xC3", u"\uFFFD"},                                // cut short at the end
      {"\xE4\xB8z", u"\uFFFD\uFFFDz"},                    // cut short before a plain byte
      {"\x80", u"\uFFFD"},                                // a continuation byte alone
      {"\xC0\x80", u"\uFFFD\uFFFD"},                      // overlong
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xFF", u"\uFFFD"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Utf16FromCesu(row.bytes), row.text) << "bytes of size " << row.bytes.size();
  }
}

TEST(EngineTextEncoding, EncodesEachUnitOnItsOwnAndRoundTrips) {
  EXPECT_EQ(CesuFromUtf16(u"\U0001F600"), "\xED\xA0\xBD\xED\xB8\x80");
  EXPECT_EQ(CesuFromUtf16(u"a\0\u00E9"s), "a\0\xC3\xA9"s);
  const std::u16string samples[] = {
      u"",
      u"plain",
      u"nul\0inside"s,
      u"\u00E9\u4E16\u754C",
      u"\U0001F600\U0010FFFF",
      u"\xD800 lone high",
      u"lone low \xDC00",
      u"\xDC00\xD800 reversed pair",
      u"\uFFFF\uFFFE",
  };
  for (const std::u16string& text : samples) {
    EXPECT_EQ(Utf16FromCesu(CesuFromUtf16(text)), text) << "sample of size " << text.size();
  }
}

}  // namespace
}  // namespace nubo::player
