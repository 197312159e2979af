/*
 * Turns a CSS font string into the fields the text layout needs, plus a normalised text to read
 * back. ParseCssFont takes lowercased words up to the first one ParseSize accepts; what follows
 * that word is the family list, kept in its own case. An unknown word, a missing size or a missing
 * family refuses the whole text, so a caller never gets half a font. Canvas::Layout compares the
 * normalised text to decide whether to set a new font description, so style, weight, size and
 * families must all show in it.
 */
#include "platform/player/canvas_font.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace nubo::player {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// "12px", "9pt", "1.5em": the size in px, or none.
std::optional<double> ParseSize(const std::string& token) {
  static const struct {
    const char* unit;
    double px;
  } kUnits[] = {{"px", 1}, {"pt", 4.0 / 3.0}, {"rem", 10}, {"em", 10}, {"%", 0.1}};
  // Order matters: "rem" must be tried before "em", since "2rem" also ends in "em" and would leave
  // "2r" as its number.
  for (const auto& u : kUnits) {
    const std::string unit = u.unit;
    if (token.size() <= unit.size() || token.compare(token.size() - unit.size(), unit.size(), unit) != 0) continue;
    const std::string number = token.substr(0, token.size() - unit.size());
    // Digits and dots only, which keeps out the signs, exponents, hex and "inf" that strtod would
    // take. A second dot passes here but stops strtod early, so the end check below refuses
    // "1.2.3px".
    for (char c : number)
      if (!((c >= '0' && c <= '9') || c == '.')) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !std::isfinite(value) || value < 0) return std::nullopt;
    return value * u.px;
  }
  return std::nullopt;
}

// %g drops trailing zeros: 9pt is stored as 12 and reads back "12px", 10pt reads back "13.3333px".
std::string FormatSize(double px) {
  char out[32];
  std::snprintf(out, sizeof out, "%gpx", px);
  return out;
}

}  // namespace

std::optional<CssFont> ParseCssFont(std::string_view input) {
  const std::string text = Trim(input);
  CssFont font;
  // Tokens before the size, split on blanks.
  size_t i = 0;
  std::optional<double> size;
  bool smallCaps = false;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    size_t j = i;
    while (j < text.size() && !IsSpace(text[j])) ++j;
    if (j == i) break;
    const std::string token = Lower(std::string_view(text).substr(i, j - i));
    std::string sizeToken = token;
    const size_t slash = token.find('/');
    // For "12px/1.5" only "12px" is parsed, while j already stands behind the whole word, so the
    // line height never reaches the family list.
    if (slash != std::string::npos) sizeToken = token.substr(0, slash);  // the line height is ignored
    if ((size = ParseSize(sizeToken))) {
      i = j;
      break;
    }
    if (token == "normal") {
    } else if (token == "italic" || token == "oblique") {
      font.italic = true;
    } else if (token == "small-caps") {
      smallCaps = true;
    } else if (token == "bold" || token == "bolder") {
      font.weight = 700;
    } else if (token == "lighter") {
      font.weight = 300;
    } else if (token.size() == 3 && token[0] >= '1' && token[0] <= '9' && token.substr(1) == "00") {
      font.weight = (token[0] - '0') * 100;
    } else if (token == "condensed" || token == "expanded" || token == "semi-condensed" || token == "semi-expanded") {
    } else {
      return std::nullopt;
    }
    i = j;
  }
  if (!size) return std::nullopt;
  font.sizePx = *size;

  // The family list: names, possibly quoted, separated by commas.
  std::vector<std::string> families;
  std::string rest = Trim(std::string_view(text).substr(i));
  if (rest.empty()) return std::nullopt;
  size_t start = 0;
  // The bound is inclusive so that a trailing comma yields one more, empty name: in "Arial," the
  // comma is at 5, start becomes 6, equal to the size, and the empty name is refused below.
  while (start <= rest.size()) {
    size_t comma = rest.find(',', start);
    if (comma == std::string::npos) comma = rest.size();
    std::string name = Trim(std::string_view(rest).substr(start, comma - start));
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front()) {
      name = name.substr(1, name.size() - 2);
    } else if (name.find_first_of("\"'") != std::string::npos) {
      return std::nullopt;
    }
    if (name.empty()) return std::nullopt;
    families.push_back(name);
    start = comma + 1;
  }
  // The default "sans-serif" has to go first, or it would lead every list.
  font.families.clear();
  for (const std::string& name : families) {
    if (!font.families.empty()) font.families += ',';
    font.families += name;
  }

  font.text.clear();
  if (font.italic) font.text += "italic ";
  if (smallCaps) font.text += "small-caps ";
  if (font.weight == 700) {
    font.text += "bold ";
  } else if (font.weight != 400) {
    font.text += std::to_string(font.weight) + " ";
  }
  // The families go in as written, quotes included, unlike font.families.
  font.text += FormatSize(font.sizePx) + " " + rest;
  return font;
}

}  // namespace nubo::player
