#pragma once

#include <string>

// Narrow text of the system code page as a wide string, without a leading byte-order mark;
// empty when it does not convert.
std::u16string AnsiToWide(const std::string& text);
