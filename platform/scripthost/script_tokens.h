// Splitting one script line into tokens: names, decimal numbers, string literals and the few
// punctuation marks and comparisons the statements use. Internal to the script host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scripthost/vbscript.h"

namespace nubo::scripthost {

enum class TokenKind { Name, Number, String, Punct };

struct Token {
  TokenKind kind = TokenKind::Punct;
  std::string text;     // Name: lower-cased; String: the value, quotes undone; Punct: the mark(s)
  uint64_t number = 0;  // Number only
};

// The tokens of one line (without its line end), or the error that stops the line.
struct TokenizedLine {
  std::vector<Token> tokens;
  std::optional<ScriptFailure> error;
};

TokenizedLine TokenizeLine(std::string_view line);

// Numbers larger than this are an overflow, as for the language's Long.
inline constexpr uint64_t kMaxScriptNumber = 2147483647u;

}  // namespace nubo::scripthost
