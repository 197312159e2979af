/*
 * Turns CSS colour text into channel values from 0 to 1, and turns such values back into text.
 * ParseCssColor trims its input and then picks a reader by form: hex digits, the word transparent,
 * an rgb or rgba call, or a lookup in the sorted name table. Text that fits none of them gives an
 * empty optional, not a default colour. SerializeColor goes the other way and writes hex for
 * opaque colours and rgba text for the others. Both directions work in 8-bit colour channels, and
 * the code keeps no state between calls.
 */
#include "platform/player/canvas_color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace nubo::player {
namespace {

// The rgb value packs red in the top byte, then green, then blue; ParseCssColor unpacks it by
// shifting. Names must be lower case and in order, or the binary search would miss them.
struct Named {
  const char* name;
  unsigned rgb;
};

// The CSS named colours, sorted for the binary search.
constexpr Named kNamed[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only, so the result does not depend on the locale and other bytes pass
// through untouched.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Rgba> FromHex(std::string_view digits) {
  const size_t n = digits.size();
  // This check also bounds the writes into v, which has room for 8 digits.
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  int v[8];
  for (size_t i = 0; i < n; ++i) {
    v[i] = HexDigit(digits[i]);
    if (v[i] < 0) return std::nullopt;
  }
  auto channel = [&](size_t i) -> double {
    // A short form repeats its digit, which equals multiplying by 17: f gives 255 and 8 gives 136
    // (0x88), so #f80 reads as 255, 136, 0. The long form joins two digits, so channel i starts at
    // digit 2 * i.
    return n <= 4 ? (v[i] * 17) / 255.0 : (v[2 * i] * 16 + v[2 * i + 1]) / 255.0;
  };
  Rgba c{channel(0), channel(1), channel(2), 1};
  if (n == 4 || n == 8) c.a = channel(3);
  return c;
}

// One numeric argument: a number or a percentage. False on anything else.
bool ParseComponent(std::string_view token, double* value, bool* percent) {
  token = Trim(token);
  if (token.empty()) return false;
  *percent = token.back() == '%';
  // The sign must touch the number: "50 %" leaves "50 " here, and the trailing space then fails
  // the full-length check below.
  if (*percent) token.remove_suffix(1);
  if (token.empty()) return false;
  std::string text(token);
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // The number has to use up the whole token, so "12px" is refused rather than read as 12. A value
  // too large for a double comes back infinite and is refused too.
  if (end != text.c_str() + text.size() || !std::isfinite(parsed)) return false;
  // strtod takes hex and "inf"/"nan"; CSS numbers are decimal only.
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  *value = parsed;
  return true;
}

double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

std::optional<Rgba> FromFunction(std::string_view inside) {
  // Either "r, g, b[, a]" or "r g b[ / a]".
  std::vector<std::string_view> parts;
  // One comma anywhere selects the comma form for the whole argument list.
  bool commas = inside.find(',') != std::string_view::npos;
  bool slashAlpha = false;
  if (commas) {
    size_t start = 0;
    // The loop runs one step past the last character so that the final field is stored as well. An
    // empty field, as in "1,,3", is kept as an empty part, which ParseComponent later refuses.
    for (size_t i = 0; i <= inside.size(); ++i) {
      if (i == inside.size() || inside[i] == ',') {
        parts.push_back(inside.substr(start, i - start));
        start = i + 1;
      }
    }
  } else {
    std::string_view rest = inside;
    const size_t slash = rest.find('/');
    std::string_view alpha;
    if (slash != std::string_view::npos) {
      alpha = rest.substr(slash + 1);
      rest = rest.substr(0, slash);
      slashAlpha = true;
    }
    size_t i = 0;
    while (i < rest.size()) {
      while (i < rest.size() && IsSpace(rest[i])) ++i;
      size_t j = i;
      while (j < rest.size() && !IsSpace(rest[j])) ++j;
      if (j > i) parts.push_back(rest.substr(i, j - i));
      i = j;
    }
    if (slashAlpha) {
      // A slash needs exactly three channels before it, so the alpha always lands in the fourth
      // place. Spaces around it are trimmed by ParseComponent.
      if (parts.size() != 3) return std::nullopt;
      parts.push_back(alpha);
    }
  }
  if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
  double v[4];
  bool pct[4];
  for (size_t i = 0; i < parts.size(); ++i)
    if (!ParseComponent(parts[i], &v[i], &pct[i])) return std::nullopt;
  // The three colour channels are all numbers or all percentages.
  if (pct[0] != pct[1] || pct[1] != pct[2]) return std::nullopt;
  Rgba c;
  double* channels[3] = {&c.r, &c.g, &c.b};
  for (int i = 0; i < 3; ++i) {
    // Both notations are brought to the same 0 to 1 scale. 50% becomes 0.5, then 127.5, which
    // rounds to 128 and is stored as 128 / 255; a channel of 300 is clamped to 1.
    const double unit = pct[i] ? v[i] / 100.0 : v[i] / 255.0;
    // Browsers keep 8 bits a channel.
    *channels[i] = std::round(Clamp01(unit) * 255.0) / 255.0;
  }
  // Unlike the colour channels, the alpha is clamped but not rounded to 8 bits, so 0.3 stays 0.3.
  c.a = parts.size() == 4 ? Clamp01(pct[3] ? v[3] / 100.0 : v[3]) : 1.0;
  return c;
}

// Maps a channel back to its byte and undoes the division by 255 done when parsing: 128 / 255
// gives 128 again. Values outside 0 to 1 are clamped first.
int Byte(double unit) { return static_cast<int>(std::lround(Clamp01(unit) * 255.0)); }

}  // namespace

std::optional<Rgba> ParseCssColor(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '#') return FromHex(text.substr(1));
  const std::string lower = Lower(text);
  if (lower == "transparent") return Rgba{0, 0, 0, 0};
  const size_t open = lower.find('(');
  if (open != std::string::npos) {
    const std::string_view name = Trim(std::string_view(lower).substr(0, open));
    if ((name != "rgb" && name != "rgba") || lower.back() != ')') return std::nullopt;
    // Cuts out the text between the parentheses: "rgb(1,2,3)" has its bracket at 3 and a length of
    // 10, so 5 characters remain. The closing bracket checked above keeps the length from going
    // below 0. The view points into lower, which must outlive the call.
    return FromFunction(std::string_view(lower).substr(open + 1, lower.size() - open - 2));
  }
  auto found = std::lower_bound(std::begin(kNamed), std::end(kNamed), lower,
                                [](const Named& n, const std::string& key) { return key.compare(n.name) > 0; });
  // The search returns the first name not less than the key, which need not be a match: "blu"
  // lands on "blue", so equality has to be tested.
  if (found == std::end(kNamed) || lower != found->name) return std::nullopt;
  return Rgba{((found->rgb >> 16) & 0xFF) / 255.0, ((found->rgb >> 8) & 0xFF) / 255.0, (found->rgb & 0xFF) / 255.0, 1};
}

ColorText SerializeColor(const Rgba& color) {
  ColorText result;
  char* out = result.text;
  // The opaque form has no place for an alpha, so any alpha below 1 goes to the rgba form, even
  // one whose byte rounds to 255.
  if (color.a >= 1.0) {
    std::snprintf(out, sizeof result.text, "#%02x%02x%02x", Byte(color.r), Byte(color.g), Byte(color.b));
  } else {
    // The alpha as browsers print it: the shortest of up to three decimals that reads back the same byte.
    char alpha[16];
    const int byte = Byte(color.a);
    // A fallback that stands only when none of the precisions tried below gives back the same
    // byte.
    std::snprintf(alpha, sizeof alpha, "%g", std::round(color.a * 1000) / 1000);
    for (int digits = 1; digits <= 3; ++digits) {
      char tryText[16];
      std::snprintf(tryText, sizeof tryText, "%.*f", digits, color.a);
      // An alpha of 128 / 255 is about 0.50196; one decimal gives "0.5", which reads back as byte
      // 128, so the search stops there.
      if (Byte(std::strtod(tryText, nullptr)) == byte) {
        // Printing again with %g drops trailing zeros, so a match on "0.0" is written as 0.
        std::snprintf(alpha, sizeof alpha, "%g", std::strtod(tryText, nullptr));
        break;
      }
    }
    std::snprintf(out, sizeof result.text, "rgba(%d, %d, %d, %s)", Byte(color.r), Byte(color.g), Byte(color.b), alpha);
  }
  return result;
}

}  // namespace nubo::player
