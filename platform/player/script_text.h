// Text between the shell's UTF-16 strings and the script engine's byte strings.
//
// The engine keeps every string as the bytes of its UTF-16 code units, each unit encoded on its own
// (CESU-8: a character beyond the BMP is two three-byte surrogates, a lone surrogate stays one).
// Strings go in that form so a movie sees exactly the shell's code units; strings coming out are
// read leniently, so four-byte UTF-8 sequences (which the engine may also hold) become surrogate
// pairs and malformed bytes become U+FFFD. Every conversion carries a length: NULs are text.
// Layer-internal.
#pragma once

#include <string>
#include <string_view>

namespace nubo::player {

// A string as the engine holds it, read where it lies.
struct EngineText {
  std::string_view bytes;
};

// UTF-16 code units → engine bytes (CESU-8), unit for unit.
std::string CesuFromUtf16(std::u16string_view text);

// Engine bytes, CESU-8 or UTF-8 or a mix, → UTF-16; a malformed byte reads as U+FFFD.
std::u16string Utf16FromCesu(std::string_view bytes);

// The character at bytes[i] as Utf16FromCesu reads it: its one or two units go to out (*units says
// how many); returns the bytes it took.
size_t ReadEngineCharacter(std::string_view bytes, size_t i, char16_t* out, size_t* units);

}  // namespace nubo::player
