// Wide strings to and from the control's string type, and decimal numbers as text.
#pragma once

#include <new>
#include <string>

#include "platform/win32/com.h"

// One BSTR, freed with the holder.
class Bstr {
 public:
  explicit Bstr(const std::u16string& text) : value(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
    if (!value) throw std::bad_alloc();
  }
  ~Bstr() { SysFreeString(value); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return value; }

 private:
  BSTR value;
};

// A BSTR's characters (embedded NULs kept); a null BSTR is the empty text.
inline std::u16string TextOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

// Digits only: no sign, no grouping, no leading zeros.
inline std::u16string DecimalText(unsigned long long value) {
  char16_t digits[24];
  char16_t* p = digits + 24;
  do {
    *--p = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value);
  return std::u16string(p, digits + 24);
}
