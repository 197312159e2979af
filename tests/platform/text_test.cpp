/*
 * Checks the conversions between UTF-8 and UTF-16 and the wsprintfW formatter with tables of
 * inputs and exact outputs. The conversion helpers take the code page as a parameter, so the same
 * tables run for CP_UTF8 and CP_ACP. They first ask for the size with a null output, then convert
 * and compare the count, the text and, towards UTF-16, the space behind it. Failing calls are kept
 * as lambdas, so the last error can be set to a marker right before each one runs.
 */
#include "platform/win32/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/kernel_fixture.h"

namespace nubo::win32::kernel_test {
namespace {

// The length is kept apart from the bytes because some cases convert part of the text, and -1 asks
// the call to find the NUL itself.
struct ToWideCase {
  const char* name;
  std::string bytes;
  int length;  // as passed: -1 for NUL-terminated
  std::u16string wide;
};

void ExpectUtf8ToWide(UINT codePage) {
  // Counts are in UTF-16 units: the five bytes of caf\xc3\xa9 give 4, the four-byte character
  // gives 2, and abc with length -1 gives 4 because the NUL is converted too. The cut sequence
  // \xe2\x82 becomes one U+FFFD, not one for each byte. The stray byte's literal is split because
  // a hexadecimal escape would otherwise take in the b after it.
  const ToWideCase cases[] = {
      {"ascii", "abc", 3, u"abc"},
      {"terminated counts the NUL", "abc", -1, std::u16string(u"abc\0", 4)},
      {"part of a text", "abcdef", 2, u"ab"},
      {"two-byte", "caf\xc3\xa9", 5, u"caf\u00e9"},
      {"four-byte becomes a pair", "\xf0\x9f\x98\x80", 4, u"\U0001F600"},
      {"stray byte",
       "a\xff"
       "b",
       3, u"a\uFFFDb"},
      {"cut sequence", "a\xe2\x82", 3, u"a\uFFFD"},
      {"byte order mark kept", "\xef\xbb\xbfx", 4, u"\uFEFFx"},
  };
  for (const ToWideCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      int needed = MultiByteToWideChar(codePage, 0, c.bytes.c_str(), c.length, nullptr, 0);
      EXPECT_EQ(needed, static_cast<int>(c.wide.size()));
      // Four spare units filled with # show whether the call writes more than it reports, such as
      // a terminator that was not part of the input.
      std::u16string out(c.wide.size() + 4, u'#');
      int written =
          MultiByteToWideChar(codePage, 0, c.bytes.c_str(), c.length, out.data(), static_cast<int>(out.size()));
      ASSERT_EQ(written, static_cast<int>(c.wide.size()));
      EXPECT_EQ(out.substr(0, c.wide.size()), c.wide);
      EXPECT_EQ(out[c.wide.size()], u'#') << "wrote past the converted text";
    }
  }
}

TEST(MultiByteToWideChar, ConvertsUtf8AndReplacesWhatIsInvalid) { ExpectUtf8ToWide(CP_UTF8); }

TEST(MultiByteToWideChar, TheAnsiCodePageIsUtf8) {
  NUBO_LAYER_ONLY("CP_ACP is UTF-8; on the platform it is the system's ANSI code page");
  ExpectUtf8ToWide(CP_ACP);
}

// The lambdas refer to buffers of the test that builds them, so they must run while that test is
// still active.
struct ConversionFailure {
  const char* name;
  std::function<int()> call;
  DWORD error;
};

// Both conversion functions return 0 on failure, so the last error tells the reasons apart. The
// marker catches a call that fails without setting it.
void ExpectConversionsFail(const std::vector<ConversionFailure>& cases) {
  for (const ConversionFailure& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(kMarker);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(TextConversions, RefuseBadArgumentsWithThePlatformsErrors) {
  WCHAR wide[4];
  char narrow[4];
  ExpectConversionsFail({
      {"strict, invalid input", [&] { return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, wide, 4); },
       ERROR_NO_UNICODE_TRANSLATION},
      {"output too small", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abcdef", 6, wide, 4); },
       ERROR_INSUFFICIENT_BUFFER},
      {"no input", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"zero length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"wide, strict, lone surrogate",
       [&] { return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800", 1, narrow, 4, nullptr, nullptr); },
       ERROR_NO_UNICODE_TRANSLATION},
      {"wide, output too small",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, u"\u00e9\u00e9\u00e9", 3, narrow, 4, nullptr, nullptr); },
       ERROR_INSUFFICIENT_BUFFER},
      {"wide, no input", [&] { return WideCharToMultiByte(CP_UTF8, 0, nullptr, 1, narrow, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
  });
}

TEST(TextConversions, UnknownFlagsAndADefaultCharacterForUtf8AreRefused) {
  NUBO_WINE_GAP(
      "a flag other than MB_ERR_INVALID_CHARS, or a default character, with CP_UTF8 is taken; the documentation "
      "refuses them");
  WCHAR wide[4];
  char narrow[4];
  BOOL used = FALSE;
  // The one-character input fits both outputs, so the refusal can come from the flag or the extra
  // pointer alone. For the used-default flag, passing a non-null pointer is enough, whatever it
  // points to.
  ExpectConversionsFail({
      {"unknown flag", [&] { return MultiByteToWideChar(CP_UTF8, 0x1, "a", 1, wide, 4); }, ERROR_INVALID_FLAGS},
      {"wide, default character for UTF-8",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 4, "?", nullptr); }, ERROR_INVALID_PARAMETER},
      {"wide, used-default flag for UTF-8",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 4, nullptr, &used); }, ERROR_INVALID_PARAMETER},
  });
}

TEST(TextConversions, OnlyUtf8AndTheAnsiCodePageAreKnown) {
  NUBO_LAYER_ONLY("the layer converts UTF-8 only (CP_ACP is UTF-8); the platform knows the other code pages");
  WCHAR wide[4];
  char narrow[4];
  // The second case shows that CP_ACP is accepted: the call gets as far as comparing 6 bytes with
  // a buffer of 4, where an unknown code page ends in ERROR_INVALID_PARAMETER.
  ExpectConversionsFail({
      {"other code page", [&] { return MultiByteToWideChar(1252, 0, "a", 1, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"wide, output too small in the ANSI code page",
       [&] { return WideCharToMultiByte(CP_ACP, 0, u"\u00e9\u00e9\u00e9", 3, narrow, 4, nullptr, nullptr); },
       ERROR_INSUFFICIENT_BUFFER},
  });
}

// Towards UTF-8 the output buffer has exactly the size asked for, so a conversion that needs one
// more byte than it reported fails. The lone \xDC00 becomes the three bytes of U+FFFD: three units
// in, 1 + 3 + 1 = 5 bytes out.
void ExpectWideToUtf8(UINT codePage) {
  struct Case {
    std::u16string wide;
    int length;
    std::string bytes;
  } cases[] = {
      {u"abc", 3, "abc"},
      {u"abc", -1, std::string("abc\0", 4)},
      {u"caf\u00e9", 4, "caf\xc3\xa9"},
      {u"\U0001F600", 2, "\xf0\x9f\x98\x80"},
      {u"a\xDC00"
       u"b",
       3,
       "a\xef\xbf\xbd"
       "b"},
  };
  for (const Case& c : cases) {
    int needed = WideCharToMultiByte(codePage, 0, c.wide.c_str(), c.length, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(needed, static_cast<int>(c.bytes.size()));
    std::string out(c.bytes.size(), '#');
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, c.wide.c_str(), c.length, out.data(), static_cast<int>(out.size()),
                                  nullptr, nullptr),
              needed);
    EXPECT_EQ(out, c.bytes);
  }
}

TEST(WideCharToMultiByte, ConvertsToUtf8) { ExpectWideToUtf8(CP_UTF8); }

TEST(WideCharToMultiByte, TheAnsiCodePageIsUtf8) {
  NUBO_LAYER_ONLY("CP_ACP is UTF-8; on the platform it is the system's ANSI code page");
  ExpectWideToUtf8(CP_ACP);
}

struct FormatCase {
  const char16_t* expected;
  std::function<int(WCHAR*)> format;
};

// The buffer takes 63 characters and a terminator, so a new case must stay within that. The
// returned count leaves the terminator out.
void ExpectFormats(const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    WCHAR buffer[64];
    int count = c.format(buffer);
    EXPECT_EQ(std::u16string(buffer), c.expected);
    EXPECT_EQ(count, static_cast<int>(std::u16string(c.expected).size()));
  }
}

TEST(Wsprintf, FormatsTheConversionsTheShellUses) {
  // A typed pointer, because the argument passes through a variable argument list and has to
  // arrive there as a pointer to text.
  const char16_t* nullText = nullptr;
  // A sign counts in the width, so %05d of -7 gives -0007. A precision cuts text, and %hs and %S
  // take narrow text in the wide function. An unknown conversion loses its percent sign and prints
  // its letter, so %q gives q. Text is inserted as it is: a folder ending in a backslash followed
  // by another one keeps both. INT32_MIN is there because its positive value does not fit an int.
  ExpectFormats({
      {u"applicationWidth=800", [](WCHAR* b) { return wsprintfW(b, u"applicationWidth=%d", 800); }},
      {u"CreateProcess failed!ERROR: 2", [](WCHAR* b) { return wsprintfW(b, u"CreateProcess failed!ERROR: %d", 2); }},
      {u"-42 4294967295", [](WCHAR* b) { return wsprintfW(b, u"%i %u", -42, 0xFFFFFFFFu); }},
      {u"-2147483648", [](WCHAR* b) { return wsprintfW(b, u"%d", INT32_MIN); }},
      {u"ff FF 0x1f", [](WCHAR* b) { return wsprintfW(b, u"%x %X %#x", 255, 255, 31); }},
      {u"000000AB", [](WCHAR* b) { return wsprintfW(b, u"%08X", 0xAB); }},
      {u"[   7][7   ][-0007]", [](WCHAR* b) { return wsprintfW(b, u"[%4d][%-4d][%05d]", 7, 7, -7); }},
      {u"os=Windows 10", [](WCHAR* b) { return wsprintfW(b, u"os=%s", u"Windows 10"); }},
      {u"C:\\app\\\\flashModules\\Kestrel.swf",
       [](WCHAR* b) { return wsprintfW(b, u"%s\\flashModules\\Kestrel.swf", u"C:\\app\\"); }},
      {u"narrow text", [](WCHAR* b) { return wsprintfW(b, u"%hs %S", "narrow", "text"); }},
      {u"(null)", [nullText](WCHAR* b) { return wsprintfW(b, u"%s", nullText); }},
      {u"[ab]", [](WCHAR* b) { return wsprintfW(b, u"[%.2s]", u"abcdef"); }},
      {u"100% xq", [](WCHAR* b) { return wsprintfW(b, u"100%% %c%q", u'x'); }},
      {u"l 5 6", [](WCHAR* b) { return wsprintfW(b, u"l %ld %lu", LONG{5}, DWORD{6}); }},
  });
}

TEST(Wsprintf, NarrowTextIsUtf8) {
  NUBO_LAYER_ONLY("narrow text is UTF-8 (CP_ACP is UTF-8); on the platform it is the ANSI code page");
  ExpectFormats({{u"narrow caf\u00e9", [](WCHAR* b) { return wsprintfW(b, u"%hs %S", "narrow", "caf\xc3\xa9"); }}});
}

TEST(Wsprintf, NeverWritesMoreThan1024Characters) {
  NUBO_WINE_GAP("wsprintfW writes 1024 characters and no terminator");
  // The text alone is longer than the limit, so the 5 after it is dropped as well. Of the 1024
  // places written, 1023 hold z and index 1023 holds the terminator; the # at index 1024 shows
  // that writing stopped there.
  std::u16string longText(3000, u'z');
  std::u16string buffer(2048, u'#');
  int count = wsprintfW(buffer.data(), u"%s%d", longText.c_str(), 5);
  EXPECT_EQ(count, 1023);
  EXPECT_EQ(buffer[1022], u'z');
  EXPECT_EQ(buffer[1023], u'\0');
  EXPECT_EQ(buffer[1024], u'#');
}

}  // namespace
}  // namespace nubo::win32::kernel_test
