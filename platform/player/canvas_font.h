// The CSS font shorthand as the canvas takes it:
//   [style] [variant] [weight] [stretch] size[/line-height] family[, family]...
// with the size in px, pt, em or rem (em and rem of the canvas's 10px default) and the generic
// families (serif, sans-serif, monospace, cursive, fantasy, system-ui) handed to fontconfig.
// Layer-internal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nubo::player {

struct CssFont {
  bool italic = false;
  int weight = 400;  // 100..900
  double sizePx = 10;
  std::string families = "sans-serif";   // comma-separated, quotes removed
  std::string text = "10px sans-serif";  // what the font attribute reads back
};

// None when the text is not a font shorthand (the font then stays as it was).
std::optional<CssFont> ParseCssFont(std::string_view text);

}  // namespace nubo::player
