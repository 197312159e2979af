// The two encodings a script file may have, and the UTF-8 in which the interpreter and its host
// carry every text. Internal to the script host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nubo::scripthost {

// The file's text as UTF-8: UTF-16 little-endian after the byte-order mark FF FE (a lone
// surrogate kept as its own three bytes, a dangling last byte as U+FFFD), else one byte per
// character.
std::string ScriptTextFromFile(std::string_view bytes);

// The bytes of a Unicode script file holding the text: the mark FF FE, then the units.
std::string UnicodeScriptFile(std::u16string_view text);

// The UTF-16 units of a text in that form; none for a NUL or bytes that are no such text.
std::optional<std::u16string> WideFromScriptText(std::string_view text);

}  // namespace nubo::scripthost
