// Windows build: the layer's base header maps onto the platform's own headers.
//
// The shell's wide text is char16_t (u"..." literals, std::u16string), while the platform's headers
// spell WCHAR as wchar_t. Both are 16-bit code units with one calling convention on this platform,
// and the platform's functions have C linkage (their names carry no parameter types), so the
// headers are read once with wchar_t standing for char16_t: every declaration then takes the
// shell's text as it is. The C runtime's headers are read first, untouched, so only the
// platform's declarations change.
#pragma once

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <new>
#include <process.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

// The platform's inline string helpers call the C runtime's wide-string functions on WCHAR text.
inline size_t wcslen(const char16_t* s) { return wcslen(reinterpret_cast<const wchar_t*>(s)); }
inline const char16_t* wcschr(const char16_t* s, char16_t c) {
  return reinterpret_cast<const char16_t*>(wcschr(reinterpret_cast<const wchar_t*>(s), c));
}
inline const char16_t* wcsrchr(const char16_t* s, char16_t c) {
  return reinterpret_cast<const char16_t*>(wcsrchr(reinterpret_cast<const wchar_t*>(s), c));
}
inline char16_t* wcscpy(char16_t* to, const char16_t* from) {
  return reinterpret_cast<char16_t*>(wcscpy(reinterpret_cast<wchar_t*>(to), reinterpret_cast<const wchar_t*>(from)));
}
inline int _wcsicmp(const char16_t* a, const char16_t* b) {
  return _wcsicmp(reinterpret_cast<const wchar_t*>(a), reinterpret_cast<const wchar_t*>(b));
}

#define wchar_t char16_t
#include <windows.h>
#include <windowsx.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>
#include <ocidl.h>
#include <servprov.h>
#include <shellapi.h>
#include <wininet.h>
#include <iphlpapi.h>
#include <ddraw.h>
#undef wchar_t
