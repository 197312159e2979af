// Decoding the hexadecimal text of the movie's writes.
#include "filestream/hex_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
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
      {u"4G", {0x50}},  // G is worth 16
      {u"zz", {0x53}},  // Z is worth 35: 35 * 16 + 35 = 595, modulo 256
      {u"Z0", {0x30}},  // 35 * 16 = 560, modulo 256
      {u"--", {0x00}},  // other characters are worth 0
      {u"1 ", {0x10}},
      {u" 1", {0x01}},
      {u"\u00e9\u00e9", {0x00}},  // letters beyond ASCII are worth 0
      {u"\u0131"
       u"1",
       {0x01}},                 // dotless i is not upper-cased into a digit value
      {u"@[`{", {0x00, 0x00}},  // the neighbours of the letter ranges
      {u"/:", {0x00}},          // the neighbours of the digits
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

// The value of one character and the bytes of a text, written straight from the rule.
unsigned RuleValue(char16_t c) {
  const char16_t upper = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (upper >= u'0' && upper <= u'9') return upper - 48;
  if (upper >= u'A' && upper <= u'Z') return upper - 55;
  return 0;
}

std::vector<BYTE> RuleBytes(const std::u16string& text) {
  std::vector<BYTE> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const unsigned second = i + 1 < text.size() ? RuleValue(text[i + 1]) : 0;
    bytes.push_back(static_cast<BYTE>((RuleValue(text[i]) * 16 + second) % 256));
  }
  return bytes;
}

// The in-place decoding, on a copy of the text.
std::vector<BYTE> InPlace(std::u16string text) {
  const std::span<BYTE> bytes = decodeHexBytesInPlace(text);
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}

TEST(HexBytes, EveryCharacterDecodesByTheRuleAtEveryPlaceOfALongText) {
  // Long texts take the many-characters-at-a-time paths; each character of the 16-bit range stands
  // at one of 112 places (a block of 64 where the processor has 32-byte vectors, then a block of
  // 32, then the one-pair-at-a-time rest), as the first and as the second character of its pair.
  const std::u16string filler =
      u"0123456789abcdefABCDEF0123456789abcdefABCDEFxyzXYZ0123456789abcdefABCDEF01234567"
      u"89abcdefABCDEFxyzXYZ0123456789ab";
  ASSERT_EQ(filler.size(), 112u);
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    std::u16string text = filler;
    text[code % filler.size()] = static_cast<char16_t>(code);
    ASSERT_EQ(decodeHexBytes(text), RuleBytes(text)) << "character " << code << " at " << code % filler.size();
    ASSERT_EQ(InPlace(text), RuleBytes(text)) << "in place: character " << code << " at " << code % filler.size();
  }
}

TEST(HexBytes, EveryLengthAroundTheBlocks) {
  // Lengths on both sides of 32, 64, 96 and 128 characters, odd ones too: the blocks of either
  // width and the rest meet right.
  for (size_t length = 0; length <= 200; ++length) {
    std::u16string text;
    for (size_t i = 0; i < length; ++i) text.push_back(u"0123456789abcdefXYZ"[(i * 7) % 19]);
    ASSERT_EQ(decodeHexBytes(text), RuleBytes(text)) << "length " << length;
    ASSERT_EQ(InPlace(text), RuleBytes(text)) << "in place: length " << length;
  }
}

}  // namespace
