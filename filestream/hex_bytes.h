// The byte encoding of the movie's file writes: pairs of hexadecimal digits.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/win32/base.h"

// ceil(length / 2) bytes, one per pair of characters; a missing last character counts as code 0.
// Nothing is rejected: a character's value is its digit value (0..9), its upper-cased letter's
// code minus 55 (A..Z give 10..35), or 0, and a pair gives (first * 16 + second) modulo 256.
std::vector<BYTE> decodeHexBytes(const std::u16string& text);

// The same bytes written over the text's own storage, which holds four bytes for each one decoded
// (each byte is written only after the characters it and those before it come from are read):
// a large write needs no second buffer. The bytes are valid while the text is, which they spoil.
std::span<BYTE> decodeHexBytesInPlace(std::u16string& text);
