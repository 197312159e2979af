// FlashVars text as the control reads it: name=value pairs separated by '&', names and values
// URL-decoded (%XX escapes are UTF-8 bytes; '+' stays a plus). A pair without '=' has an empty
// value; empty pieces and pieces with an empty name are skipped. A '%' not followed by two hex
// digits stays as written; bytes that are not valid UTF-8 become U+FFFD.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace nubo::player {

using FlashVarPairs = std::vector<std::pair<std::u16string, std::u16string>>;

std::u16string DecodeFlashVarText(const std::u16string& text);

// Appends the pairs of one FlashVars text, in order.
void AppendFlashVars(const std::u16string& text, FlashVarPairs* pairs);

}  // namespace nubo::player
