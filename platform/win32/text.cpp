/*
 * Converts text between UTF-8 and UTF-16 and formats printf-like strings into a caller's buffer.
 * Both conversions check their arguments, build the whole result in a string and only then hand it
 * to CopyOut, so a failed call leaves the output untouched. The formatter reads one conversion at
 * a time into a Conversion, turns the argument into text and lets PutPadded lay it out through a
 * Formatter, which holds the output position and enforces the length limit. wsprintfW only wraps
 * wvsprintfW.
 */
#include "platform/win32/text.h"

#include <algorithm>
#include <string>

#include "platform/win32/utf.h"

namespace nubo::win32 {
namespace {

constexpr size_t kFormatLimit = 1024;

bool IsUtf8CodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_UTF8; }

// Copies the converted text out as the conversion calls do; returns the count or 0 with the error.
template <class Char>
int CopyOut(const std::basic_string<Char>& text, Char* out, int capacity) {
  // The size is that of the converted input, and no terminator is added: "abc" with length 3
  // yields 3 and no NUL.
  if (capacity == 0) return static_cast<int>(text.size());
  if (static_cast<size_t>(capacity) < text.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(text.begin(), text.end(), out);
  return static_cast<int>(text.size());
}

// Finish must come last, as nothing else writes the terminator. The buffer belongs to the caller
// and must have room for the text, up to the limit.
class Formatter {
 public:
  explicit Formatter(LPWSTR out) : out_(out) {}

  void Put(char16_t c) {
    // Stops at 1023 characters, which leaves the last place for the terminator; the rest is
    // dropped without an error.
    if (count_ + 1 < kFormatLimit) out_[count_++] = c;
  }
  void Put(std::u16string_view text) {
    for (char16_t c : text) Put(c);
  }
  int Finish() {
    out_[count_] = 0;
    return static_cast<int>(count_);
  }

 private:
  LPWSTR out_;
  size_t count_ = 0;
};

// A precision of -1 means none was given, which differs from 0: "%.0s" puts no text.
struct Conversion {
  bool left = false, zero = false, alternate = false;
  int width = 0, precision = -1;
  bool narrow = false, wide = false;
};

// Precision is a minimum of digits for numbers and a maximum of characters for text: "%.3d" of 7
// gives 007, "%.2s" of "hello" gives he. Width is applied after that and counts the prefix.
void PutPadded(Formatter& f, const Conversion& conv, std::u16string_view prefix, std::u16string body, bool number) {
  if (number && conv.precision >= 0 && body.size() < static_cast<size_t>(conv.precision)) {
    body.insert(0, static_cast<size_t>(conv.precision) - body.size(), u'0');
  }
  if (!number && conv.precision >= 0 && body.size() > static_cast<size_t>(conv.precision)) {
    body.resize(static_cast<size_t>(conv.precision));
  }
  size_t length = prefix.size() + body.size();
  size_t pad =
      conv.width > 0 && static_cast<size_t>(conv.width) > length ? static_cast<size_t>(conv.width) - length : 0;
  if (conv.left) {
    f.Put(prefix);
    f.Put(body);
    f.Put(std::u16string(pad, u' '));
  } else if (conv.zero && number) {
    // The sign goes before the zeros: "%05d" of -42 has length 3 and pad 2, giving -0042.
    f.Put(prefix);
    f.Put(std::u16string(pad, u'0'));
    f.Put(body);
  } else {
    f.Put(std::u16string(pad, u' '));
    f.Put(prefix);
    f.Put(body);
  }
}

std::u16string Digits(uint32_t value, unsigned base, bool upper) {
  const char16_t* digits = upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
  std::u16string out;
  // Runs at least once, so 0 gives "0".
  do {
    out.insert(out.begin(), digits[value % base]);
    value /= base;
  } while (value);
  return out;
}

}  // namespace
}  // namespace nubo::win32

using namespace nubo::win32;

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  // A null output is accepted only with size 0, the request for a length.
  if (!IsUtf8CodePage(CodePage) || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwFlags & ~MB_ERR_INVALID_CHARS) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // The terminator of a -1 length is converted along with the text.
  size_t length =
      cbMultiByte == -1 ? std::char_traits<char>::length(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::u16string wide;
  if (!Utf16FromUtf8(std::string_view(lpMultiByteStr, length), wide, (dwFlags & MB_ERR_INVALID_CHARS) != 0)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return CopyOut(wide, lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  // For UTF-8 the platform takes no default character.
  if (!IsUtf8CodePage(CodePage) || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr) || lpDefaultChar || lpUsedDefaultChar) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwFlags & ~WC_ERR_INVALID_CHARS) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t length =
      cchWideChar == -1 ? std::char_traits<char16_t>::length(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  std::string narrow;
  if (!Utf8FromUtf16(std::u16string_view(lpWideCharStr, length), narrow, (dwFlags & WC_ERR_INVALID_CHARS) != 0)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // "é" with length -1 is 2 units in and 3 bytes out, the terminator counted in both.
  return CopyOut(narrow, lpMultiByteStr, cbMultiByte);
}

int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) {
  if (!lpOut) return 0;
  Formatter f(lpOut);
  if (!lpFmt) return f.Finish();
  for (const WCHAR* p = lpFmt; *p; ++p) {
    if (*p != u'%') {
      f.Put(*p);
      continue;
    }
    if (!*++p) break;
    Conversion conv;
    // A 0 here is a flag, while one after another digit belongs to the width: "%010d" means zero
    // padding with width 10.
    for (;; ++p) {
      if (*p == u'-') {
        conv.left = true;
      } else if (*p == u'0') {
        conv.zero = true;
      } else if (*p == u'#') {
        conv.alternate = true;
      } else {
        break;
      }
    }
    for (; *p >= u'0' && *p <= u'9'; ++p) conv.width = conv.width * 10 + (*p - u'0');
    if (*p == u'.') {
      conv.precision = 0;
      for (++p; *p >= u'0' && *p <= u'9'; ++p) conv.precision = conv.precision * 10 + (*p - u'0');
    }
    // The length letter matters for characters and strings only; integers are read as 32 bits
    // either way.
    if (*p == u'l') {
      conv.wide = true;
      ++p;
    } else if (*p == u'h') {
      conv.narrow = true;
      ++p;
    }
    switch (*p) {
      case u'd':
      case u'i': {
        int32_t value = va_arg(arglist, int32_t);
        // Negated as unsigned, because -2147483648 has no positive int32_t; the magnitude becomes
        // 2147483648.
        uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : value;
        PutPadded(f, conv, value < 0 ? u"-" : u"", Digits(magnitude, 10, false), true);
        break;
      }
      case u'u':
        PutPadded(f, conv, u"", Digits(va_arg(arglist, uint32_t), 10, false), true);
        break;
      case u'x':
      case u'X': {
        bool upper = *p == u'X';
        uint32_t value = va_arg(arglist, uint32_t);
        std::u16string_view prefix = conv.alternate && value ? (upper ? u"0X" : u"0x") : u"";
        PutPadded(f, conv, prefix, Digits(value, 16, upper), true);
        break;
      }
      case u'c':
      case u'C': {
        int value = va_arg(arglist, int);
        // An h always means narrow; otherwise the capital letter does, unless l overrides it.
        // Strings below follow the same rule.
        bool narrow = conv.narrow || (*p == u'C' && !conv.wide);
        char16_t c = narrow ? static_cast<char16_t>(static_cast<unsigned char>(value)) : static_cast<char16_t>(value);
        PutPadded(f, conv, u"", std::u16string(1, c), false);
        break;
      }
      case u's':
      case u'S': {
        bool narrow = conv.narrow || (*p == u'S' && !conv.wide);
        std::u16string text;
        if (narrow) {
          const char* s = va_arg(arglist, const char*);
          // The text put for a null pointer is still cut by a precision: "%.3s" gives "(nu".
          text = s ? Utf16FromUtf8(s) : u"(null)";
        } else {
          const WCHAR* s = va_arg(arglist, const WCHAR*);
          text = s ? std::u16string(s) : u"(null)";
        }
        PutPadded(f, conv, u"", std::move(text), false);
        break;
      }
      // The format ended inside a conversion, as in "%5"; returning here keeps the loop from
      // stepping past the terminator.
      case 0:
        return f.Finish();
      default:
        // "%%" and any unknown conversion put the character itself.
        f.Put(*p);
        break;
    }
  }
  return f.Finish();
}

int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int count = wvsprintfW(lpOut, lpFmt, args);
  va_end(args);
  return count;
}
