// UTF-8 <-> UTF-16 conversion shared by the layer (paths, text calls, debug output).
// Layer-internal.
#pragma once

#include <string>
#include <string_view>

namespace nubo::win32 {

// Converts; an invalid sequence (a bad UTF-8 run, an unpaired surrogate) becomes U+FFFD, or,
// when strict, makes the call return false.
bool Utf16FromUtf8(std::string_view in, std::u16string& out, bool strict);
bool Utf8FromUtf16(std::u16string_view in, std::string& out, bool strict);

// One code point appended in each encoding (a lone surrogate is written as it stands, which the
// script engine's CESU-8 text needs).
void AppendUtf8(char32_t cp, std::string& out);
void AppendUtf16(char32_t cp, std::u16string& out);

// Lenient forms.
std::u16string Utf16FromUtf8(std::string_view in);
std::string Utf8FromUtf16(std::u16string_view in);

}  // namespace nubo::win32
