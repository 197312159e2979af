// The canvas's text: the font shorthand turned into a pango description, one line laid out per
// call, placed by textAlign and textBaseline. Hinting is off, so text measures the same at every
// position and transform, as a browser's canvas text does.
// The layout is kept in user space (pango is never told the transform): cairo then scales glyphs
// and their advances alike, which maxWidth and a non-uniform scale need.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/player/canvas.h"

namespace nubo::player {
namespace {

constexpr double kLargestFontPx = 4096;

// The standard replaces every ASCII blank by a space: a canvas draws one line.
std::string OneLine(std::string_view utf8) {
  std::string text(utf8);
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v') c = ' ';
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    text = valid;
    g_free(valid);
  }
  return text;
}

struct LineBox {
  double width, ascent, descent, baseline;
  PangoRectangle ink;  // pango units, layout coordinates
};

LineBox Measure(PangoLayout* layout) {
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout, &ink, &logical);
  PangoRectangle lineInk, lineLogical;
  pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, 0), &lineInk, &lineLogical);
  LineBox box;
  box.width = logical.width / static_cast<double>(PANGO_SCALE);
  box.ascent = -lineLogical.y / static_cast<double>(PANGO_SCALE);
  box.descent = (lineLogical.height + lineLogical.y) / static_cast<double>(PANGO_SCALE);
  box.baseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
  box.ink = ink;
  return box;
}

}  // namespace

bool Canvas::SetFont(std::string_view text) {
  std::optional<CssFont> parsed = ParseCssFont(text);
  if (!parsed) return false;
  state().font = std::move(*parsed);
  return true;
}

const char* Canvas::textAlign() const {
  switch (state().align) {
    case Align::End:
      return "end";
    case Align::Left:
      return "left";
    case Align::Right:
      return "right";
    case Align::Center:
      return "center";
    default:
      return "start";
  }
}

void Canvas::SetTextAlign(std::string_view align) {
  if (align == "start") state().align = Align::Start;
  if (align == "end") state().align = Align::End;
  if (align == "left") state().align = Align::Left;
  if (align == "right") state().align = Align::Right;
  if (align == "center") state().align = Align::Center;
}

const char* Canvas::textBaseline() const {
  switch (state().baseline) {
    case Baseline::Top:
      return "top";
    case Baseline::Hanging:
      return "hanging";
    case Baseline::Middle:
      return "middle";
    case Baseline::Ideographic:
      return "ideographic";
    case Baseline::Bottom:
      return "bottom";
    default:
      return "alphabetic";
  }
}

void Canvas::SetTextBaseline(std::string_view baseline) {
  if (baseline == "alphabetic") state().baseline = Baseline::Alphabetic;
  if (baseline == "top") state().baseline = Baseline::Top;
  if (baseline == "hanging") state().baseline = Baseline::Hanging;
  if (baseline == "middle") state().baseline = Baseline::Middle;
  if (baseline == "ideographic") state().baseline = Baseline::Ideographic;
  if (baseline == "bottom") state().baseline = Baseline::Bottom;
}

PangoLayout* Canvas::Layout(std::string_view utf8) {
  if (!layout_) {
    layout_ = pango_cairo_create_layout(cr_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout_), options);
    cairo_font_options_destroy(options);
    pango_layout_set_single_paragraph_mode(layout_, TRUE);
    pango_layout_context_changed(layout_);
  }
  const CssFont& font = state().font;
  if (layoutFont_ != font.text) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.families.c_str());
    // Pango keeps sizes in integer units and cairo makes no font far beyond any screen (it leaks
    // the one it refuses): larger sizes are drawn at the largest kept.
    const double size = std::clamp(font.sizePx, 0.0, kLargestFontPx);
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    pango_font_description_set_weight(description, static_cast<PangoWeight>(font.weight));
    pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout_, description);
    pango_font_description_free(description);
    layoutFont_ = font.text;
  }
  const std::string line = OneLine(utf8);
  pango_layout_set_text(layout_, line.data(), static_cast<int>(line.size()));
  return layout_;
}

void Canvas::TextOffset(PangoLayout* layout, double* dx, double* dy) {
  const LineBox box = Measure(layout);
  switch (state().align) {
    case Align::End:
    case Align::Right:
      *dx = -box.width;
      break;
    case Align::Center:
      *dx = -box.width / 2;
      break;
    default:
      *dx = 0;
      break;
  }
  // The em square: the font's ascent and descent scaled to add up to its size, which is where
  // browsers put "top", "middle" and "bottom".
  const double size = std::clamp(state().font.sizePx, 0.0, kLargestFontPx);
  const double total = box.ascent + box.descent;
  const double emAscent = total > 0 ? size * box.ascent / total : box.ascent;
  const double emDescent = total > 0 ? size * box.descent / total : box.descent;
  double below;  // how far below the layout's top the anchor's line lies
  switch (state().baseline) {
    case Baseline::Top:
      below = box.baseline - emAscent;
      break;
    case Baseline::Hanging:
      below = box.baseline - 0.8 * emAscent;
      break;
    case Baseline::Middle:
      below = box.baseline + (emDescent - emAscent) / 2;
      break;
    case Baseline::Ideographic:
    case Baseline::Bottom:
      below = box.baseline + emDescent;
      break;
    default:
      below = box.baseline;
      break;
  }
  *dy = -below;
}

void Canvas::DrawText(std::string_view utf8, double x, double y, std::optional<double> maxWidth, bool stroke) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (maxWidth && !(std::isfinite(*maxWidth) && *maxWidth > 0)) return;
  // A font of no size draws nothing (and cairo would make a font it cannot free).
  if (utf8.empty() || !(state().font.sizePx > 0) || !UseTransform()) return;
  PangoLayout* layout = Layout(utf8);
  double dx, dy;
  TextOffset(layout, &dx, &dy);
  const double width = Measure(layout).width;
  cairo_path_t* aside = SetPathAside();
  {
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    if (maxWidth && width > *maxWidth) cairo_scale(cr_, *maxWidth / width, 1);
    cairo_move_to(cr_, dx, dy);
    if (stroke) {
      pango_cairo_layout_path(cr_, layout);
      UseStroke();
      if (UseStyle(state().stroke)) cairo_stroke(cr_);
    } else if (UseStyle(state().fill)) {
      pango_cairo_show_layout(cr_, layout);
    }
    cairo_restore(cr_);
  }
  PutPathBack(aside);
  dirty_ = true;
}

void Canvas::FillText(std::string_view utf8, double x, double y, std::optional<double> maxWidth) {
  DrawText(utf8, x, y, maxWidth, false);
}

void Canvas::StrokeText(std::string_view utf8, double x, double y, std::optional<double> maxWidth) {
  DrawText(utf8, x, y, maxWidth, true);
}

TextMetrics Canvas::MeasureText(std::string_view utf8) {
  if (!(state().font.sizePx > 0)) return TextMetrics{};
  PangoLayout* layout = Layout(utf8);
  const LineBox box = Measure(layout);
  double dx, dy;
  TextOffset(layout, &dx, &dy);
  const double scale = PANGO_SCALE;
  TextMetrics m;
  m.width = box.width;
  if (box.ink.width > 0 && box.ink.height > 0) {
    m.actualLeft = -(dx + box.ink.x / scale);
    m.actualRight = dx + (box.ink.x + box.ink.width) / scale;
    m.actualAscent = -(dy + box.ink.y / scale);
    m.actualDescent = dy + (box.ink.y + box.ink.height) / scale;
  }
  m.fontAscent = -(dy + box.baseline - box.ascent);
  m.fontDescent = dy + box.baseline + box.descent;
  return m;
}

}  // namespace nubo::player
