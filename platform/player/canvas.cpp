// The canvas's state, transforms, rectangles and paths (canvas.h). Text is in canvas_text.cpp,
// gradients, images and pixel access in canvas_pixels.cpp.
#include "platform/player/canvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace nubo::player {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The base state counts too, so 4095 saves are really pushed before Save starts counting instead.
constexpr size_t kMaxSaveDepth = 4096;

bool Finite(double v) { return std::isfinite(v); }
// Each step peels off one argument until the single-value overload ends the recursion, so one NaN
// or infinity makes the whole result false.
template <typename... More>
bool Finite(double v, More... more) {
  return std::isfinite(v) && Finite(more...);
}

cairo_matrix_t Identity() {
  cairo_matrix_t m;
  cairo_matrix_init_identity(&m);
  return m;
}

}  // namespace

Canvas::Canvas(int width, int height) { Reset(width, height); }

Canvas::~Canvas() { Release(); }

// Each pointer is nulled after its release, so a second call has nothing left to free, and the
// constructor's first Reset finds only nulls.
void Canvas::Release() {
  if (layout_) g_object_unref(layout_);
  layout_ = nullptr;
  layoutFont_.clear();
  if (cr_) cairo_destroy(cr_);
  cr_ = nullptr;
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
}

void Canvas::Reset(int width, int height) {
  Release();
  // A refused size becomes a 0 by 0 canvas, which still has a surface and a context for later
  // calls to use. 16384 by 4096 equals kMaxPixels and passes; 16384 by 4097 does not.
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide || int64_t{width} * height > kMaxPixels) {
    width = height = 0;
  }
  width_ = width;
  height_ = height;
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cr_ = cairo_create(surface_);
  states_.assign(1, State{});
  ignoredSaves_ = 0;
  // State gives its matrix no starting value, and an all-zero matrix would count as singular, so
  // without this line nothing could be drawn.
  states_.back().matrix = Identity();
  pathEmpty_ = true;
  dirty_ = true;
}

void Canvas::Resize(int width, int height) { Reset(width, height); }

const uint8_t* Canvas::Pixels() {
  if (width_ == 0 || height_ == 0) return nullptr;
  // Cairo may still hold pending drawing; the flush gets it into memory before the caller reads
  // the bytes directly.
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

int Canvas::Stride() const { return cairo_image_surface_get_stride(surface_); }

bool Canvas::TakeDirty() {
  const bool was = dirty_;
  dirty_ = false;
  return was;
}

// ==== state ======================================================================================

void Canvas::Save() {
  if (states_.size() >= kMaxSaveDepth) {
    // A runaway save loop: further saves only count, so their restores still pair up.
    ++ignoredSaves_;
    return;
  }
  // Cairo's stack is pushed in step with states_ because the clip is kept only there. If the two
  // depths drifted apart, a restore would bring back the wrong clip.
  cairo_save(cr_);
  states_.push_back(state());
}

void Canvas::Restore() {
  // Ignored saves are the innermost, so their restores arrive first. With one ignored save, the
  // first Restore only lowers the counter and the next one pops a state.
  if (ignoredSaves_ > 0) {
    --ignoredSaves_;
    return;
  }
  if (states_.size() <= 1) return;
  states_.pop_back();
  cairo_restore(cr_);
}

bool Canvas::Singular() const {
  const cairo_matrix_t& m = state().matrix;
  const double det = m.xx * m.yy - m.xy * m.yx;
  // The negated test also catches a determinant or offset that has become NaN or infinite, which
  // repeated scaling can cause although each argument was finite.
  return !(std::isfinite(det) && det != 0 && Finite(m.x0, m.y0));
}

bool Canvas::UseTransform() {
  // The transform setters change only state().matrix; cairo learns of it here. Callers therefore
  // run this before they hand cairo user-space coordinates or set a source.
  if (Singular()) return false;
  cairo_set_matrix(cr_, &state().matrix);
  return true;
}

void Canvas::Transform(double a, double b, double c, double d, double e, double f) {
  if (!Finite(a, b, c, d, e, f)) return;
  cairo_matrix_t m;
  cairo_matrix_init(&m, a, b, c, d, e, f);
  cairo_matrix_t result;
  // The new matrix is the first operand, so it acts on points before the existing one. After
  // Translate(10, 0) and Scale(2, 2), point (1, 1) is scaled to (2, 2) and then moved to (12, 2).
  cairo_matrix_multiply(&result, &m, &state().matrix);
  state().matrix = result;
}

void Canvas::Translate(double x, double y) {
  if (Finite(x, y)) Transform(1, 0, 0, 1, x, y);
}

void Canvas::Rotate(double angle) {
  if (Finite(angle)) Transform(std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0);
}

void Canvas::Scale(double x, double y) {
  if (Finite(x, y)) Transform(x, 0, 0, y, 0, 0);
}

void Canvas::SetTransform(double a, double b, double c, double d, double e, double f) {
  if (!Finite(a, b, c, d, e, f)) return;
  cairo_matrix_init(&state().matrix, a, b, c, d, e, f);
}

void Canvas::ResetTransform() { state().matrix = Identity(); }

void Canvas::SetGlobalAlpha(double alpha) {
  // A value outside 0 to 1 is dropped, not clamped, so the former alpha stays in force.
  if (Finite(alpha) && alpha >= 0 && alpha <= 1) state().globalAlpha = alpha;
}

void Canvas::SetLineWidth(double width) {
  if (Finite(width) && width > 0) state().lineWidth = width;
}

const char* Canvas::lineCap() const {
  switch (state().cap) {
    case CAIRO_LINE_CAP_ROUND:
      return "round";
    case CAIRO_LINE_CAP_SQUARE:
      return "square";
    default:
      return "butt";
  }
}

void Canvas::SetLineCap(std::string_view cap) {
  if (cap == "butt") state().cap = CAIRO_LINE_CAP_BUTT;
  if (cap == "round") state().cap = CAIRO_LINE_CAP_ROUND;
  if (cap == "square") state().cap = CAIRO_LINE_CAP_SQUARE;
}

const char* Canvas::lineJoin() const {
  switch (state().join) {
    case CAIRO_LINE_JOIN_ROUND:
      return "round";
    case CAIRO_LINE_JOIN_BEVEL:
      return "bevel";
    default:
      return "miter";
  }
}

void Canvas::SetLineJoin(std::string_view join) {
  if (join == "miter") state().join = CAIRO_LINE_JOIN_MITER;
  if (join == "round") state().join = CAIRO_LINE_JOIN_ROUND;
  if (join == "bevel") state().join = CAIRO_LINE_JOIN_BEVEL;
}

void Canvas::SetMiterLimit(double limit) {
  if (Finite(limit) && limit > 0) state().miterLimit = limit;
}

void Canvas::SetLineDash(const std::vector<double>& segments) {
  for (double s : segments)
    if (!Finite(s) || s < 0) return;
  std::vector<double> dash = segments;
  // Doubling makes dashes and gaps alternate evenly: [5, 3, 2] is stored, and returned by
  // lineDash(), as [5, 3, 2, 5, 3, 2]. The copy is taken from segments because inserting a
  // vector's own range into itself is not allowed.
  if (dash.size() % 2 == 1) dash.insert(dash.end(), segments.begin(), segments.end());
  state().dash = std::move(dash);
}

void Canvas::SetLineDashOffset(double offset) {
  if (Finite(offset)) state().dashOffset = offset;
}

bool Canvas::UseStyle(const CanvasStyle& style) {
  const double alpha = state().globalAlpha;
  if (style.gradient) {
    // The alpha goes into the gradient's pattern, since cairo_set_source takes no separate
    // opacity.
    cairo_pattern_t* pattern = style.gradient->Pattern(alpha);
    if (!pattern) return false;
    // Cairo ties a pattern to the user space in force at this call, so UseTransform must have run
    // first or the gradient would sit in the wrong place.
    cairo_set_source(cr_, pattern);
    return true;
  }
  const double a = style.color.a * alpha;
  if (a <= 0) return false;
  cairo_set_source_rgba(cr_, style.color.r, style.color.g, style.color.b, a);
  return true;
}

void Canvas::UseStroke() {
  const State& s = state();
  cairo_set_line_width(cr_, s.lineWidth);
  cairo_set_line_cap(cr_, s.cap);
  cairo_set_line_join(cr_, s.join);
  cairo_set_miter_limit(cr_, s.miterLimit);
  // An empty list sums to 0 and is stroked solid, as is a list whose sum overflows to infinity.
  double total = 0;
  for (double d : s.dash) total += d;
  // cairo refuses an all-zero pattern; a canvas strokes that solid.
  if (total > 0 && std::isfinite(total)) {
    cairo_set_dash(cr_, s.dash.data(), static_cast<int>(s.dash.size()), s.dashOffset);
  } else {
    cairo_set_dash(cr_, nullptr, 0, 0);
  }
}

// ==== rectangles =================================================================================

cairo_path_t* Canvas::SetPathAside() {
  cairo_path_t* saved = nullptr;
  // Cairo copies a path in user-space coordinates, so under the identity matrix the copy is in
  // device space. The save and restore cover the matrix but not the path. A null result stands for
  // an empty path; any other must go to PutPathBack, which frees it.
  if (!pathEmpty_) {
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    saved = cairo_copy_path(cr_);
    cairo_restore(cr_);
  }
  cairo_new_path(cr_);
  return saved;
}

void Canvas::PutPathBack(cairo_path_t* saved) {
  // Clears whatever the borrowed drawing left behind, such as a rectangle that was never filled
  // because its style paints nothing.
  cairo_new_path(cr_);
  if (!saved) return;
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_append_path(cr_, saved);
  cairo_restore(cr_);
  cairo_path_destroy(saved);
}

void Canvas::ClearRect(double x, double y, double w, double h) {
  if (!Finite(x, y, w, h) || w == 0 || h == 0 || !UseTransform()) return;
  cairo_path_t* aside = SetPathAside();
  {
    cairo_rectangle(cr_, x, y, w, h);
    // The clear operator needs no source, so UseStyle is not called. The operator must return to
    // OVER afterwards, because the other drawing calls here rely on it without setting it.
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  }
  PutPathBack(aside);
  dirty_ = true;
}

void Canvas::FillRect(double x, double y, double w, double h) {
  if (!Finite(x, y, w, h) || w == 0 || h == 0 || !UseTransform()) return;
  cairo_path_t* aside = SetPathAside();
  {
    cairo_rectangle(cr_, x, y, w, h);
    if (UseStyle(state().fill)) cairo_fill(cr_);
  }
  PutPathBack(aside);
  dirty_ = true;
}

void Canvas::StrokeRect(double x, double y, double w, double h) {
  if (!Finite(x, y, w, h) || (w == 0 && h == 0) || !UseTransform()) return;
  cairo_path_t* aside = SetPathAside();
  {
    // A rectangle with one side 0 is drawn as a single open line: w = 0 and h = 5 gives a line
    // from (x, y) to (x, y + 5). With both sides 0 the guard above has already returned.
    if (w == 0 || h == 0) {
      cairo_move_to(cr_, x, y);
      cairo_line_to(cr_, x + w, y + h);
    } else {
      cairo_rectangle(cr_, x, y, w, h);
    }
    UseStroke();
    if (UseStyle(state().stroke)) cairo_stroke(cr_);
  }
  PutPathBack(aside);
  dirty_ = true;
}

// ==== paths ======================================================================================

void Canvas::BeginPath() {
  cairo_new_path(cr_);
  pathEmpty_ = true;
}

void Canvas::ClosePath() {
  if (!pathEmpty_) cairo_close_path(cr_);
}

bool Canvas::HasCurrentPoint() { return !pathEmpty_ && cairo_has_current_point(cr_); }

void Canvas::MoveTo(double x, double y) {
  if (!Finite(x, y) || !UseTransform()) return;
  cairo_move_to(cr_, x, y);
  pathEmpty_ = false;
}

void Canvas::EnsureSubpath(double x, double y) {
  // Curves pass their first control point here, so on an empty path they begin at that point
  // rather than at the origin.
  if (!HasCurrentPoint()) {
    cairo_move_to(cr_, x, y);
    pathEmpty_ = false;
  }
}

void Canvas::LineTo(double x, double y) {
  if (!Finite(x, y) || !UseTransform()) return;
  // The first LineTo on an empty path only places a point. LineTo(5, 5) followed by LineTo(9, 5)
  // therefore gives one segment, from (5, 5) to (9, 5).
  if (!HasCurrentPoint()) {
    EnsureSubpath(x, y);
    return;
  }
  cairo_line_to(cr_, x, y);
}

void Canvas::QuadraticCurveTo(double cpx, double cpy, double x, double y) {
  if (!Finite(cpx, cpy, x, y) || !UseTransform()) return;
  EnsureSubpath(cpx, cpy);
  double x0, y0;
  cairo_get_current_point(cr_, &x0, &y0);
  // Cairo has only cubic curves, so the quadratic is raised a degree: each cubic control point
  // lies two thirds of the way from an end to the quadratic's control point. From (0, 0) through
  // (3, 3) to (6, 0) they are (2, 2) and (4, 2).
  cairo_curve_to(cr_, x0 + 2.0 / 3.0 * (cpx - x0), y0 + 2.0 / 3.0 * (cpy - y0), x + 2.0 / 3.0 * (cpx - x),
                 y + 2.0 / 3.0 * (cpy - y), x, y);
}

void Canvas::BezierCurveTo(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y) {
  if (!Finite(cp1x, cp1y, cp2x, cp2y, x, y) || !UseTransform()) return;
  EnsureSubpath(cp1x, cp1y);
  cairo_curve_to(cr_, cp1x, cp1y, cp2x, cp2y, x, y);
}

// Cubic pieces of at most a quarter turn each, computed here (not with cairo's scale) so that a
// flat ellipse (one radius 0) still gives its line.
void Canvas::EllipseArc(double cx, double cy, double rx, double ry, double rotation, double start, double end,
                        bool anticlockwise) {
  double sweep;
  if (!anticlockwise && end - start >= 2 * kPi) {
    sweep = 2 * kPi;
  } else if (anticlockwise && start - end >= 2 * kPi) {
    sweep = -2 * kPi;
  } else {
    // Brings the turn into 0 up to 2π in the requested direction. Going from 0 to -π/2 clockwise,
    // fmod gives -π/2, which becomes 3π/2; anticlockwise it is π/2, stored as a negative sweep.
    double turn = std::fmod(anticlockwise ? start - end : end - start, 2 * kPi);
    if (turn < 0) turn += 2 * kPi;
    sweep = anticlockwise ? -turn : turn;
  }
  const double cr = std::cos(rotation), sr = std::sin(rotation);
  auto point = [&](double t, double* px, double* py) {
    const double ex = rx * std::cos(t), ey = ry * std::sin(t);
    *px = cx + cr * ex - sr * ey;
    *py = cy + sr * ex + cr * ey;
  };
  // The derivative of point with respect to t. Its length matters as well as its direction, since
  // k scales it into the control point offsets.
  auto tangent = [&](double t, double* tx, double* ty) {
    const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
    *tx = cr * ex - sr * ey;
    *ty = sr * ex + cr * ey;
  };
  double x, y;
  point(start, &x, &y);
  // An arc added to an open path is joined to it by a straight line from the current point.
  if (HasCurrentPoint()) {
    cairo_line_to(cr_, x, y);
  } else {
    cairo_move_to(cr_, x, y);
    pathEmpty_ = false;
  }
  // The small subtraction keeps rounding noise from adding a piece: a sweep of 3π/2 gives 3, not
  // 4. A sweep of 0 still gets one piece, which also avoids dividing by zero below.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
  const double step = sweep / pieces;
  // The usual cubic fit for a circular arc, about 0.5523 for a quarter turn. It takes the sign of
  // step, so anticlockwise pieces need no special case.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double t = start;
  for (int i = 0; i < pieces; ++i) {
    // The last piece ends exactly at start + sweep, so the repeated additions leave no gap.
    const double t2 = (i == pieces - 1) ? start + sweep : t + step;
    double x1, y1, x2, y2, tx1, ty1, tx2, ty2;
    point(t, &x1, &y1);
    point(t2, &x2, &y2);
    tangent(t, &tx1, &ty1);
    tangent(t2, &tx2, &ty2);
    cairo_curve_to(cr_, x1 + k * tx1, y1 + k * ty1, x2 - k * tx2, y2 - k * ty2, x2, y2);
    t = t2;
  }
}

Outcome Canvas::Arc(double x, double y, double radius, double start, double end, bool anticlockwise) {
  // The order of checks is a rule shared with Ellipse and ArcTo: non-finite input is ignored, then
  // a negative radius is reported, even while the transform is singular.
  if (!Finite(x, y, radius, start, end)) return Outcome::Done;
  if (radius < 0) return Outcome::IndexSizeError;
  if (!UseTransform()) return Outcome::Done;
  EllipseArc(x, y, radius, radius, 0, start, end, anticlockwise);
  return Outcome::Done;
}

Outcome Canvas::Ellipse(double x, double y, double rx, double ry, double rotation, double start, double end,
                        bool anticlockwise) {
  if (!Finite(x, y, rx, ry, rotation, start, end)) return Outcome::Done;
  if (rx < 0 || ry < 0) return Outcome::IndexSizeError;
  if (!UseTransform()) return Outcome::Done;
  EllipseArc(x, y, rx, ry, rotation, start, end, anticlockwise);
  return Outcome::Done;
}

Outcome Canvas::ArcTo(double x1, double y1, double x2, double y2, double radius) {
  if (!Finite(x1, y1, x2, y2, radius)) return Outcome::Done;
  if (radius < 0) return Outcome::IndexSizeError;
  if (!UseTransform()) return Outcome::Done;
  EnsureSubpath(x1, y1);
  double x0, y0;
  cairo_get_current_point(cr_, &x0, &y0);
  const double ax = x0 - x1, ay = y0 - y1, bx = x2 - x1, by = y2 - y1;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  const double cross = ax * by - ay * bx;
  // With no usable corner (coinciding points, radius 0 or points in a line) the result is a plain
  // line to (x1, y1). Cross equals la * lb times the sine of the angle, so the tolerance does not
  // depend on the lengths.
  if (la == 0 || lb == 0 || radius == 0 || std::fabs(cross) < 1e-12 * la * lb) {
    cairo_line_to(cr_, x1, y1);
    return Outcome::Done;
  }
  const double ux = ax / la, uy = ay / la, vx = bx / lb, vy = by / lb;
  // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp. From (0,
  // 0) with corner (10, 0), end (10, 10) and radius 2, half is 45 degrees, the tangent points are
  // (8, 0) and (10, 2), and the centre is (8, 2).
  const double half = std::acos(std::clamp(ux * vx + uy * vy, -1.0, 1.0)) / 2;
  const double along = radius / std::tan(half);
  const double t1x = x1 + ux * along, t1y = y1 + uy * along;
  const double t2x = x1 + vx * along, t2y = y1 + vy * along;
  double bisx = ux + vx, bisy = uy + vy;
  const double lbis = std::hypot(bisx, bisy);
  bisx /= lbis;
  bisy /= lbis;
  const double centre = radius / std::sin(half);
  const double cx = x1 + bisx * centre, cy = y1 + bisy * centre;
  const double a1 = std::atan2(t1y - cy, t1x - cx), a2 = std::atan2(t2y - cy, t2x - cx);
  // Wrapping the difference into -π to π picks the shorter way round, and its sign then tells
  // EllipseArc the direction.
  double sweep = a2 - a1;
  while (sweep > kPi) sweep -= 2 * kPi;
  while (sweep <= -kPi) sweep += 2 * kPi;
  cairo_line_to(cr_, t1x, t1y);
  EllipseArc(cx, cy, radius, radius, 0, a1, a1 + sweep, sweep < 0);
  return Outcome::Done;
}

void Canvas::Rect(double x, double y, double w, double h) {
  if (!Finite(x, y, w, h) || !UseTransform()) return;
  cairo_rectangle(cr_, x, y, w, h);
  pathEmpty_ = false;
}

Outcome Canvas::RoundRect(double x, double y, double w, double h, const std::vector<std::pair<double, double>>& radii) {
  if (!Finite(x, y, w, h)) return Outcome::Done;
  if (radii.empty() || radii.size() > 4) return Outcome::IndexSizeError;
  for (const auto& [rx, ry] : radii) {
    if (!Finite(rx, ry)) return Outcome::Done;
    if (rx < 0 || ry < 0) return Outcome::IndexSizeError;
  }
  if (!UseTransform()) return Outcome::Done;
  using Radius = std::pair<double, double>;
  Radius ul, ur, lr, ll;
  // Two or three radii are shared between opposite corners: with two, the first serves upper left
  // and lower right, the second the other pair.
  switch (radii.size()) {
    case 1:
      ul = ur = lr = ll = radii[0];
      break;
    case 2:
      ul = lr = radii[0];
      ur = ll = radii[1];
      break;
    case 3:
      ul = radii[0];
      ur = ll = radii[1];
      lr = radii[2];
      break;
    default:
      ul = radii[0];
      ur = radii[1];
      lr = radii[2];
      ll = radii[3];
      break;
  }
  // A negative width or height mirrors the rectangle, and its corners with it.
  if (w < 0) {
    x += w;
    w = -w;
    std::swap(ul, ur);
    std::swap(ll, lr);
  }
  if (h < 0) {
    y += h;
    h = -h;
    std::swap(ul, ll);
    std::swap(ur, lr);
  }
  // One factor shrinks all the radii, so the corners keep their proportions. On a side of 10 with
  // radii 8 and 8 it is 10 / 16 = 0.625, making both 5. Pairs summing to 0 are skipped to avoid a
  // division by zero.
  double scale = 1;
  auto limit = [&](double side, double a, double b) {
    if (a + b > 0) scale = std::min(scale, side / (a + b));
  };
  limit(w, ul.first, ur.first);
  limit(w, ll.first, lr.first);
  limit(h, ul.second, ll.second);
  limit(h, ur.second, lr.second);
  for (Radius* r : {&ul, &ur, &lr, &ll}) {
    r->first *= scale;
    r->second *= scale;
  }
  cairo_move_to(cr_, x + ul.first, y);
  pathEmpty_ = false;
  // The outline runs clockwise on screen from the end of the upper left corner; each line ends
  // where the next corner's arc starts.
  cairo_line_to(cr_, x + w - ur.first, y);
  EllipseArc(x + w - ur.first, y + ur.second, ur.first, ur.second, 0, -kPi / 2, 0, false);
  cairo_line_to(cr_, x + w, y + h - lr.second);
  EllipseArc(x + w - lr.first, y + h - lr.second, lr.first, lr.second, 0, 0, kPi / 2, false);
  cairo_line_to(cr_, x + ll.first, y + h);
  EllipseArc(x + ll.first, y + h - ll.second, ll.first, ll.second, 0, kPi / 2, kPi, false);
  cairo_line_to(cr_, x, y + ul.second);
  EllipseArc(x + ul.first, y + ul.second, ul.first, ul.second, 0, kPi, 1.5 * kPi, false);
  cairo_close_path(cr_);
  cairo_move_to(cr_, x, y);
  return Outcome::Done;
}

void Canvas::Fill(FillRule rule) {
  if (pathEmpty_ || !UseTransform()) return;
  cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  // The preserving call keeps the path, so the same path can be filled and then stroked.
  if (UseStyle(state().fill)) cairo_fill_preserve(cr_);
  dirty_ = true;
}

void Canvas::Stroke() {
  if (pathEmpty_ || !UseTransform()) return;
  // The transform in force now shapes the pen, not the one used to build the path: after Scale(2,
  // 1) vertical lines come out twice as thick as horizontal ones.
  UseStroke();
  if (UseStyle(state().stroke)) cairo_stroke_preserve(cr_);
  dirty_ = true;
}

void Canvas::Clip(FillRule rule) {
  cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  if (pathEmpty_) {
    // Clipping to an empty path leaves nothing drawable.
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_rectangle(cr_, 0, 0, 0, 0);
    cairo_restore(cr_);
    cairo_clip(cr_);
    return;
  }
  // The clip can only shrink, by intersection with the former one, until a Restore brings back an
  // earlier clip from cairo's stack.
  cairo_clip_preserve(cr_);
}

bool Canvas::IsPointInPath(double x, double y, FillRule rule) {
  if (!Finite(x, y) || pathEmpty_) return false;
  // The path is kept in device space and the point is in canvas coordinates, so the test runs
  // under the identity matrix. The restore undoes the matrix, fill rule and line width set here.
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  // Points on the edge count as inside, which cairo's fill test alone leaves open.
  bool inside = cairo_in_fill(cr_, x, y);
  if (!inside) {
    cairo_set_line_width(cr_, 1e-3);
    inside = cairo_in_stroke(cr_, x, y);
  }
  cairo_restore(cr_);
  return inside;
}

bool Canvas::IsPointInStroke(double x, double y) {
  if (!Finite(x, y) || pathEmpty_ || !UseTransform()) return false;
  // Cairo tests strokes in user space, where the line width is measured, so the point is mapped
  // back: under Scale(2, 2), (10, 6) becomes (5, 3). The inversion cannot fail because
  // UseTransform has already refused a singular matrix.
  cairo_matrix_t inverse = state().matrix;
  cairo_matrix_invert(&inverse);
  cairo_matrix_transform_point(&inverse, &x, &y);
  UseStroke();
  return cairo_in_stroke(cr_, x, y);
}

}  // namespace nubo::player
