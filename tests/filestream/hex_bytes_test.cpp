// Decoding the hexadecimal text of the movie's writes.
#include "filestream/hex_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct HexCase {
  std::u16string text;
  std::vector<BYTE> bytes;
};

TEST(HexBytes, DecodesPairsByTheCharacterRule) {
  const HexCase cases[] = {
      {u"", {}},
      {u"41", {0x41}},
      {u"48656c6C6f", {'H', 'e', 'l', 'l', 'o'}},
      {u"00ff", {0x00, 0xFF}},
      {u"FFfF", {0xFF, 0xFF}},
      {u"ABC", {0xAB, 0xC0}},  // odd length: the missing character counts as code 0
      {u"7", {0x70}},
      {u"4G", {0x50}},   // G is worth 16
      {u"zz", {0x53}},   // Z is worth 35: 35 * 16 + 35 = 595, modulo 256
      {u"Z0", {0x30}},   // 35 * 16 = 560, modulo 256
      {u"--", {0x00}},   // other characters are worth 0
      {u"1 ", {0x10}},
      {u" 1", {0x01}},
      {u"\u00e9\u00e9", {0x00}},  // letters beyond ASCII are worth 0
      {u"\u0131" u"1", {0x01}},   // dotless i is not upper-cased into a digit value
      {u"@[`{", {0x00, 0x00}},    // the neighbours of the letter ranges
      {u"/:", {0x00}},            // the neighbours of the digits
  };
  for (const HexCase& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(decodeHexBytes(c.text), c.bytes);
  }
}

TEST(HexBytes, LongTextGivesHalfAsManyBytes) {
  std::u16string text;
  std::vector<BYTE> expected;
  for (int i = 0; i < 64 * 1024; ++i) {
    const char16_t* digits = u"0123456789abcdef";
    text.push_back(digits[(i / 16) % 16]);
    text.push_back(digits[i % 16]);
    expected.push_back(static_cast<BYTE>(i % 256));
  }
  EXPECT_EQ(decodeHexBytes(text), expected);
}

}  // namespace
