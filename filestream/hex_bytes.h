// The byte encoding of the movie's file writes: pairs of hexadecimal digits.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/base.h"

// ceil(length / 2) bytes, one per pair of characters; a missing last character counts as code 0.
// Nothing is rejected: a character's value is its digit value (0..9), its upper-cased letter's
// code minus 55 (A..Z give 10..35), or 0, and a pair gives (first * 16 + second) modulo 256.
std::vector<BYTE> decodeHexBytes(const std::u16string& text);
