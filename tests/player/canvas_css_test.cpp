// CSS colours and the font shorthand as the canvas reads and writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "platform/player/canvas_color.h"
#include "platform/player/canvas_font.h"

namespace nubo::player {
namespace {

// Colour and font strings run through ParseCssColor, SerializeColor and ParseCssFont, one table
// row per input. An empty optional in a row means the parser must refuse that input. Each loop
// first asserts that acceptance or refusal matches the row, and only then compares values. Colours
// are compared through their serialised text, fonts by that and by each parsed field as well.
struct ColorCase {
  const char* text;
  std::optional<std::string> serialized;  // none: not a colour
};

TEST(CssColor, ParsesTheFormsAndSerialisesAsACanvasDoes) {
  // Channels clamp and round: 300 becomes 255, -5 becomes 0, 127.6 becomes 128 (80 in hex), and
  // 50% is 127.5, also 128. Alpha DD is 221/255, written 0.867 because 0.87 would round back to
  // 222, while 80 is 128/255 and 0.5 is enough.
  const ColorCase cases[] = {
      {"red", "#ff0000"},
      {"ReD", "#ff0000"},
      {"  blue  ", "#0000ff"},
      {"rebeccapurple", "#663399"},
      {"transparent", "rgba(0, 0, 0, 0)"},
      {"#abc", "#aabbcc"},
      {"#ABCD", "rgba(170, 187, 204, 0.867)"},
      {"#a1b2c3", "#a1b2c3"},
      {"#a1b2c380", "rgba(161, 178, 195, 0.5)"},
      {"rgb(1, 2, 3)", "#010203"},
      {"rgb(300, -5, 127.6)", "#ff0080"},
      {"rgba(255, 0, 0, 0.25)", "rgba(255, 0, 0, 0.25)"},
      {"rgba(255, 0, 0, 2)", "#ff0000"},
      {"rgb(100%, 50%, 0%)", "#ff8000"},
      {"rgb(0 128 255 / 50%)", "rgba(0, 128, 255, 0.5)"},
      {"RGBA(0,0,0,1)", "#000000"},
      {"", std::nullopt},
      {"#ab", std::nullopt},
      {"#abcdefg", std::nullopt},
      {"#ggg", std::nullopt},
      {"rgb(1, 2)", std::nullopt},
      {"rgb(1, 2, 3, 4, 5)", std::nullopt},
      {"rgb(1%, 2, 3)", std::nullopt},
      {"rgb(0x10, 0, 0)", std::nullopt},
      {"rgb(inf, 0, 0)", std::nullopt},
      {"rgb(1, 2, 3", std::nullopt},
      {"hsl(0, 100%, 50%)", std::nullopt},
      {"notacolour", std::nullopt},
      {"red blue", std::nullopt},
  };
  for (const ColorCase& c : cases) {
    const std::optional<Rgba> parsed = ParseCssColor(c.text);
    // ASSERT ends the test on a mismatch, so below this line both optionals are filled or both are
    // empty, and reading *c.serialized is valid.
    ASSERT_EQ(parsed.has_value(), c.serialized.has_value()) << "\"" << c.text << "\"";
    if (parsed) {
      EXPECT_EQ(SerializeColor(*parsed).text, *c.serialized) << "\"" << c.text << "\"";
    }
  }
}

struct FontCase {
  const char* text;
  std::optional<std::string> normalised;
  // The defaults from here down only fill out refused rows, whose fields are not compared.
  double sizePx = 0;
  int weight = 400;
  bool italic = false;
  // Family names joined by commas, without quotes or the space after a comma.
  const char* families = "";
};

TEST(CssFont, ReadsTheShorthand) {
  // Sizes come out in pixels: 12pt is 12 * 96 / 72 = 16, and 2em is 20, taken against 10px.
  // Normalising drops "normal" and the line height and lowers keywords and units, but keeps the
  // case of family names.
  const FontCase cases[] = {
      {"10px sans-serif", "10px sans-serif", 10, 400, false, "sans-serif"},
      {"bold 16px serif", "bold 16px serif", 16, 700, false, "serif"},
      {"italic 600 12pt 'DejaVu Sans', monospace", "italic 600 16px 'DejaVu Sans', monospace", 16, 600, true,
       "DejaVu Sans,monospace"},
      {"normal normal 20px/1.5 \"My Font\"", "20px \"My Font\"", 20, 400, false, "My Font"},
      {"2em monospace", "20px monospace", 20, 400, false, "monospace"},
      {"  BOLD   14PX   Arial  ", "bold 14px Arial", 14, 700, false, "Arial"},
      {"16px", std::nullopt},
      {"bold sans-serif", std::nullopt},
      {"16 sans-serif", std::nullopt},
      {"-4px sans-serif", std::nullopt},
      {"huge 16px serif", std::nullopt},
      {"16px 'unclosed", std::nullopt},
      {"16px serif,", std::nullopt},
      {"", std::nullopt},
  };
  for (const FontCase& c : cases) {
    const std::optional<CssFont> font = ParseCssFont(c.text);
    ASSERT_EQ(font.has_value(), c.normalised.has_value()) << "\"" << c.text << "\"";
    if (!font) continue;
    EXPECT_EQ(font->text, *c.normalised) << c.text;
    // Unit conversion is floating-point arithmetic, hence a tolerance instead of equality.
    EXPECT_NEAR(font->sizePx, c.sizePx, 1e-9) << c.text;
    EXPECT_EQ(font->weight, c.weight) << c.text;
    EXPECT_EQ(font->italic, c.italic) << c.text;
    EXPECT_EQ(font->families, c.families) << c.text;
  }
}

}  // namespace
}  // namespace nubo::player
