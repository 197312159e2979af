// The stage's drawing surface: the HTML canvas 2D context's model on cairo (text through pango).
//
// Model. The bitmap is one premultiplied 32-bit image (cairo's ARGB32: on this little-endian
// host the bytes of a pixel are B, G, R, A, the layout of a 32 bpp top-down DIB), transparent
// black when made. The drawing state (transform, styles, line and text settings, global alpha,
// clip) is a stack: save pushes, restore pops, an unbalanced restore does nothing. The transform
// is kept here rather than only in cairo because a canvas may hold a singular one (scale(0)),
// which cairo refuses; while it is singular nothing is added to the path and nothing is drawn.
// The current path lives in cairo, in device space, so a later transform does not move it; the
// rectangle calls and text draw without touching it. Every entry point takes any double:
// non-finite arguments make the call do nothing, as the standard says, before cairo sees them.
// The JavaScript face (script_canvas.cpp) converts and checks types; this class is usable and
// tested on its own. Layer-internal.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/player/canvas_color.h"
#include "platform/player/canvas_font.h"

typedef struct _PangoLayout PangoLayout;

namespace nubo::player {

// A rectangle given with a negative side covers the same area from the other corner.
template <typename T>
inline void FlipNegativeSide(T& origin, T& side) {
  if (side < 0) {
    origin += side;
    side = -side;
  }
}

// A gradient object: its geometry is fixed when made, its stops may grow later and every later
// paint with it sees them.
class CanvasGradient {
 public:
  static std::shared_ptr<CanvasGradient> Linear(double x0, double y0, double x1, double y1);
  static std::shared_ptr<CanvasGradient> Radial(double x0, double y0, double r0, double x1, double y1, double r1);
  ~CanvasGradient();
  void AddStop(double offset, const Rgba& color);
  // A cairo source for the current user space, the stops' alpha scaled by `alpha`; none when the
  // gradient paints nothing (no stops, or degenerate geometry). The pattern belongs to the gradient.
  cairo_pattern_t* Pattern(double alpha);

 private:
  CanvasGradient() = default;
  bool radial_ = false;
  double x0_ = 0, y0_ = 0, r0_ = 0, x1_ = 0, y1_ = 0, r1_ = 0;
  struct Stop {
    double offset;
    Rgba color;
  };
  std::vector<Stop> stops_;
  cairo_pattern_t* pattern_ = nullptr;
  double patternAlpha_ = -1;
};

// A picture loaded from a PNG file.
class CanvasImage {
 public:
  // None with a reason when the file is missing or is no PNG cairo can read.
  static std::shared_ptr<CanvasImage> LoadPng(const std::string& hostPath, std::string* why);
  // A picture from non-premultiplied RGBA bytes (tests, and reference drawings).
  static std::shared_ptr<CanvasImage> FromRgba(int width, int height, const uint8_t* rgba);
  ~CanvasImage();
  int width() const { return width_; }
  int height() const { return height_; }
  cairo_surface_t* surface() const { return surface_; }

 private:
  CanvasImage() = default;
  cairo_surface_t* surface_ = nullptr;
  int width_ = 0, height_ = 0;
};

struct CanvasStyle {
  Rgba color{0, 0, 0, 1};
  std::shared_ptr<CanvasGradient> gradient;  // set: the style is this gradient
};

struct TextMetrics {
  double width = 0;
  double actualLeft = 0, actualRight = 0, actualAscent = 0, actualDescent = 0;
  double fontAscent = 0, fontDescent = 0;
};

enum class FillRule { NonZero, EvenOdd };
enum class Outcome { Done, IndexSizeError };

class Canvas {
 public:
  // Sides beyond this, or an area beyond kMaxPixels, give an empty canvas: nothing a movie or a
  // window size asks for can take the process's memory.
  static constexpr int kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t{8192} * 8192;

  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // A new size: the bitmap is cleared and the state reset, as setting a canvas's width does.
  void Resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // Premultiplied BGRA rows, `Stride()` bytes apart; none for an empty canvas.
  const uint8_t* Pixels();
  int Stride() const;
  // Set by every call that may have changed a pixel; the player reads and clears it when it paints.
  bool TakeDirty();
  bool dirty() const { return dirty_; }
  // False once cairo has refused something and stopped drawing (it never recovers): what the
  // checks before every cairo call are there to prevent.
  bool Healthy() const { return cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }

  // ---- state ----
  void Save();
  void Restore();
  void Translate(double x, double y);
  void Rotate(double angle);
  void Scale(double x, double y);
  void Transform(double a, double b, double c, double d, double e, double f);
  void SetTransform(double a, double b, double c, double d, double e, double f);
  void ResetTransform();
  cairo_matrix_t GetTransform() const { return state().matrix; }

  double globalAlpha() const { return state().globalAlpha; }
  void SetGlobalAlpha(double alpha);
  const CanvasStyle& fillStyle() const { return state().fill; }
  const CanvasStyle& strokeStyle() const { return state().stroke; }
  void SetFillStyle(CanvasStyle style) { state().fill = std::move(style); }
  void SetStrokeStyle(CanvasStyle style) { state().stroke = std::move(style); }

  double lineWidth() const { return state().lineWidth; }
  void SetLineWidth(double width);
  // "butt", "round", "square"; anything else is ignored.
  const char* lineCap() const;
  void SetLineCap(std::string_view cap);
  // "miter", "round", "bevel".
  const char* lineJoin() const;
  void SetLineJoin(std::string_view join);
  double miterLimit() const { return state().miterLimit; }
  void SetMiterLimit(double limit);
  // A list with a negative or non-finite entry is ignored; an odd one is repeated.
  void SetLineDash(const std::vector<double>& segments);
  const std::vector<double>& lineDash() const { return state().dash; }
  double lineDashOffset() const { return state().dashOffset; }
  void SetLineDashOffset(double offset);

  // ---- rectangles (the current path stays as it was) ----
  void ClearRect(double x, double y, double w, double h);
  void FillRect(double x, double y, double w, double h);
  void StrokeRect(double x, double y, double w, double h);

  // ---- paths ----
  void BeginPath();
  void ClosePath();
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void QuadraticCurveTo(double cpx, double cpy, double x, double y);
  void BezierCurveTo(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y);
  Outcome Arc(double x, double y, double radius, double start, double end, bool anticlockwise);
  Outcome ArcTo(double x1, double y1, double x2, double y2, double radius);
  Outcome Ellipse(double x, double y, double rx, double ry, double rotation, double start, double end,
                  bool anticlockwise);
  void Rect(double x, double y, double w, double h);
  // Radii as the standard takes them: 1 to 4 entries, each {x, y} (a number gives x == y).
  Outcome RoundRect(double x, double y, double w, double h, const std::vector<std::pair<double, double>>& radii);
  void Fill(FillRule rule);
  void Stroke();
  void Clip(FillRule rule);
  // (x, y) in canvas coordinates, untouched by the transform.
  bool IsPointInPath(double x, double y, FillRule rule);
  bool IsPointInStroke(double x, double y);

  // ---- text ----
  const std::string& font() const { return state().font.text; }
  // False (and the font kept) when the text is no font shorthand.
  bool SetFont(std::string_view font);
  // "start", "end", "left", "right", "center".
  const char* textAlign() const;
  void SetTextAlign(std::string_view align);
  // "alphabetic", "top", "hanging", "middle", "ideographic", "bottom".
  const char* textBaseline() const;
  void SetTextBaseline(std::string_view baseline);
  void FillText(std::string_view utf8, double x, double y, std::optional<double> maxWidth = std::nullopt);
  void StrokeText(std::string_view utf8, double x, double y, std::optional<double> maxWidth = std::nullopt);
  TextMetrics MeasureText(std::string_view utf8);

  // ---- images ----
  // The 9-argument form; the 3- and 5-argument forms fill in the source or the size.
  void DrawImage(const CanvasImage& image, double sx, double sy, double sw, double sh, double dx, double dy, double dw,
                 double dh);

  // ---- pixels: non-premultiplied RGBA, rows top to bottom ----
  // The rectangle may lie partly or wholly outside: those pixels read as transparent black.
  // Width and height are at least 1 (the caller normalises negative ones and refuses 0).
  void GetImageData(int sx, int sy, int sw, int sh, uint8_t* rgba);
  // Writes the dirty part of a w×h picture with its top-left at (dx, dy); no transform, alpha or clip.
  void PutImageData(const uint8_t* rgba, int w, int h, int dx, int dy, int dirtyX, int dirtyY, int dirtyW, int dirtyH);

 private:
  enum class Align { Start, End, Left, Right, Center };
  enum class Baseline { Alphabetic, Top, Hanging, Middle, Ideographic, Bottom };
  struct State {
    cairo_matrix_t matrix;
    double globalAlpha = 1;
    CanvasStyle fill, stroke;
    double lineWidth = 1;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    double miterLimit = 10;
    std::vector<double> dash;
    double dashOffset = 0;
    CssFont font;
    Align align = Align::Start;
    Baseline baseline = Baseline::Alphabetic;
  };
  State& state() { return states_.back(); }
  const State& state() const { return states_.back(); }

  void Reset(int width, int height);
  void Release();
  bool Singular() const;
  // Puts the state's transform into cairo; false (nothing to draw) when it is singular.
  bool UseTransform();
  // Sets cairo's source to the style, with the global alpha; false when it paints nothing.
  bool UseStyle(const CanvasStyle& style);
  void UseStroke();
  // The rectangle calls, text and pictures draw with a path of their own: the movie's path is
  // set aside (in device space) and put back afterwards.
  cairo_path_t* SetPathAside();
  void PutPathBack(cairo_path_t* saved);
  bool HasCurrentPoint();
  void EnsureSubpath(double x, double y);
  void EllipseArc(double x, double y, double rx, double ry, double rotation, double start, double end,
                  bool anticlockwise);
  // The text laid out with the state's font; the layout belongs to the canvas.
  PangoLayout* Layout(std::string_view utf8);
  // Where the layout's top-left goes, relative to the text's anchor.
  void TextOffset(PangoLayout* layout, double* dx, double* dy);
  void DrawText(std::string_view utf8, double x, double y, std::optional<double> maxWidth, bool stroke);

  int width_ = 0, height_ = 0;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  PangoLayout* layout_ = nullptr;
  std::string layoutFont_;
  std::vector<State> states_;
  size_t ignoredSaves_ = 0;
  bool dirty_ = false;
  bool pathEmpty_ = true;
};

}  // namespace nubo::player
