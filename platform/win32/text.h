// Text conversions and formatting. CP_ACP is UTF-8 here, as on a system set to UTF-8; CP_OEMCP
// and CP_UTF8 are the same code page. Other code pages fail with ERROR_INVALID_PARAMETER.
#pragma once

#include <cstdarg>

#include "platform/win32/base.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_UTF8 65001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_ERR_INVALID_CHARS 0x00000080u

#define ERROR_INVALID_FLAGS 1004u
#define ERROR_NO_UNICODE_TRANSLATION 1113u

// A length of -1 means NUL-terminated, the terminator counted; an output size of 0 asks for the
// length needed. Invalid input becomes U+FFFD unless the *_ERR_INVALID_CHARS flag is given.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);

// The platform's small formatter: %d %i %u %x %X %c %s (wide) %S / %hs (narrow) %%, with the
// flags - 0 #, a width and a precision. At most 1024 characters are written, the terminator
// included; the result is the count written without it. Integers are 32-bit, as LONG and DWORD.
int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
