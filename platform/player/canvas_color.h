// CSS colours as the canvas takes and gives them: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba()
// (comma or space syntax, numbers or percentages), the named colours and "transparent".
// Layer-internal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nubo::player {

// Non-premultiplied; each component 0..1.
struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Rgba&) const = default;
};

// None when the text is no colour this canvas knows (the style then stays as it was).
std::optional<Rgba> ParseCssColor(std::string_view text);

// The serialisation a canvas gives back: "#rrggbb" when opaque, else "rgba(r, g, b, a)".
// A plain value, so the script face can hold it while the engine may unwind.
struct ColorText {
  char text[48];
};
ColorText SerializeColor(const Rgba& color);

}  // namespace nubo::player
