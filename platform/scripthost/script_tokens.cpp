/*
 * Cuts a line into tokens in one pass from left to right, choosing the kind of token by its first
 * character. Names are lower-cased here, so the interpreter can compare keywords, variables and
 * members exactly. The scan stops at the first error, and tokens found before it stay in the
 * result, so a caller must look at the error first.
 */
#include "platform/scripthost/script_tokens.h"

namespace nubo::scripthost {
namespace {

// ASCII only and independent of the locale, so a byte of 0x80 or more is an error outside a string
// literal.
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

TokenizedLine TokenizeLine(std::string_view line) {
  TokenizedLine out;
  size_t i = 0;
  while (i < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (IsBlank(c)) {
      ++i;
    } else if (IsLetter(c)) {
      Token token{TokenKind::Name, {}, 0};
      while (i < line.size()) {
        unsigned char n = static_cast<unsigned char>(line[i]);
        if (!IsLetter(n) && !IsDigit(n) && n != '_') break;
        token.text.push_back(Lower(n));
        ++i;
      }
      out.tokens.push_back(std::move(token));
    } else if (IsDigit(c)) {
      Token token{TokenKind::Number, {}, 0};
      bool overflow = false;
      while (i < line.size() && IsDigit(static_cast<unsigned char>(line[i]))) {
        token.number = token.number * 10 + static_cast<uint64_t>(line[i] - '0');
        // Clamping keeps the next product within 64 bits however many digits follow, while the
        // flag remembers the overflow.
        if (token.number > kMaxScriptNumber) {
          overflow = true;
          token.number = kMaxScriptNumber;
        }
        ++i;
      }
      if (overflow) {
        out.error = ScriptFailure{6, "Overflow"};
        return out;
      }
      // "12abc" is not a number followed by a name.
      if (i < line.size() && (IsLetter(static_cast<unsigned char>(line[i])) || line[i] == '.')) {
        out.error = ScriptFailure{1002, "Syntax error"};
        return out;
      }
      out.tokens.push_back(std::move(token));
    } else if (c == '"') {
      Token token{TokenKind::String, {}, 0};
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          // A doubled quote stands for one quote in the value: "a""b" yields a"b.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            token.text.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        token.text.push_back(line[i]);
        ++i;
      }
      if (!closed) {
        out.error = ScriptFailure{1033, "Unterminated string constant"};
        return out;
      }
      out.tokens.push_back(std::move(token));
    } else if (c == '.' || c == ',' || c == '(' || c == ')' || c == '=') {
      out.tokens.push_back(Token{TokenKind::Punct, std::string(1, static_cast<char>(c)), 0});
      ++i;
    } else if (c == '<' || c == '>') {
      // <, >, <=, >= and <>
      std::string mark(1, static_cast<char>(c));
      // The second character joins only when adjacent: "<=" is one token, "< =" is two.
      if (i + 1 < line.size() && (line[i + 1] == '=' || (c == '<' && line[i + 1] == '>'))) mark += line[i + 1];
      i += mark.size();
      out.tokens.push_back(Token{TokenKind::Punct, std::move(mark), 0});
    } else {
      out.error = ScriptFailure{1032, "Invalid character"};
      return out;
    }
  }
  return out;
}

}  // namespace nubo::scripthost
