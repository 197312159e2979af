// Gradients, pictures and pixel access of the canvas (canvas.h).
//
// The bitmap is premultiplied; ImageData is not. Reading divides with rounding, writing multiplies
// with rounding, so an opaque pixel and a fully transparent one survive a round trip exactly and
// others within what 8 premultiplied bits keep, as in a browser.
#include <cstdio>
#include <cmath>
#include <cstring>

#include "platform/player/canvas.h"

namespace nubo::player {
namespace {

bool Finite(double v) { return std::isfinite(v); }
template <typename... More>
bool Finite(double v, More... more) {
  return std::isfinite(v) && Finite(more...);
}

// Packs a pixel as cairo's ARGB32 wants it: a native 32-bit word with alpha on top and no colour
// above alpha. At alpha 128 a 200 becomes (200 * 128 + 127) / 255 = 100; at alpha 255 each value
// stays itself.
inline uint32_t Premultiplied(const uint8_t* rgba) {
  const uint32_t a = rgba[3];
  auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (mul(rgba[0]) << 16) | (mul(rgba[1]) << 8) | mul(rgba[2]);
}

// The inverse of Premultiplied, up to rounding: 100 at alpha 128 gives (100 * 255 + 64) / 128 =
// 199, not the 200 it came from. Alpha 0 is handled first because it would divide by zero; the cap
// at 255 matters only where a colour exceeds its alpha.
inline void Unpremultiplied(uint32_t pixel, uint8_t* rgba) {
  const uint32_t a = pixel >> 24;
  if (a == 0) {
    std::memset(rgba, 0, 4);
    return;
  }
  auto div = [a](uint32_t c) { return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
  rgba[0] = div((pixel >> 16) & 0xFF);
  rgba[1] = div((pixel >> 8) & 0xFF);
  rgba[2] = div(pixel & 0xFF);
  rgba[3] = static_cast<uint8_t>(a);
}

// The PNG's size from its header, so a huge picture is refused before it is decoded.
bool PngSize(const std::string& hostPath, uint32_t* width, uint32_t* height) {
  FILE* file = std::fopen(hostPath.c_str(), "rb");
  if (!file) return false;
  // Enough for the 8-byte signature, the first chunk's length and type (at 8 and 12), and the
  // width and height that open IHDR (at 16 and 20), both big-endian.
  unsigned char head[24];
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got != sizeof head || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) {
    return false;
  }
  auto be32 = [](const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  };
  *width = be32(head + 16);
  *height = be32(head + 20);
  return true;
}

}  // namespace

// ==== gradients ==================================================================================

std::shared_ptr<CanvasGradient> CanvasGradient::Linear(double x0, double y0, double x1, double y1) {
  std::shared_ptr<CanvasGradient> g(new CanvasGradient());
  g->x0_ = x0;
  g->y0_ = y0;
  g->x1_ = x1;
  g->y1_ = y1;
  return g;
}

std::shared_ptr<CanvasGradient> CanvasGradient::Radial(double x0, double y0, double r0, double x1, double y1,
                                                       double r1) {
  std::shared_ptr<CanvasGradient> g = Linear(x0, y0, x1, y1);
  g->radial_ = true;
  g->r0_ = r0;
  g->r1_ = r1;
  return g;
}

CanvasGradient::~CanvasGradient() {
  if (pattern_) cairo_pattern_destroy(pattern_);
}

// A built pattern lacks the new stop, so it is dropped and the next Pattern call builds it again
// from all stops.
void CanvasGradient::AddStop(double offset, const Rgba& color) {
  stops_.push_back({offset, color});
  if (pattern_) cairo_pattern_destroy(pattern_);
  pattern_ = nullptr;
}

// Gives null when there is nothing to paint: no stops, or a gradient without extent. The pattern
// stays owned by the gradient and may be destroyed by the next AddStop, by a call with another
// alpha, or with the gradient itself, so a caller must not destroy it or keep the bare pointer.
cairo_pattern_t* CanvasGradient::Pattern(double alpha) {
  if (stops_.empty()) return nullptr;
  // Circles with one centre but different radii still make a gradient, so a radial one is empty
  // only when the radii match too.
  if (x0_ == x1_ && y0_ == y1_ && (!radial_ || r0_ == r1_)) return nullptr;
  // The alpha is multiplied into the stops, so the one cached pattern fits only the alpha it was
  // built with: a stop of 0.5 under alpha 0.5 is stored as 0.25.
  if (pattern_ && patternAlpha_ == alpha) return pattern_;
  if (pattern_) cairo_pattern_destroy(pattern_);
  pattern_ = radial_ ? cairo_pattern_create_radial(x0_, y0_, r0_, x1_, y1_, r1_)
                     : cairo_pattern_create_linear(x0_, y0_, x1_, y1_);
  patternAlpha_ = alpha;
  // cairo keeps stops of equal offset in the order they came, as the standard wants.
  for (const Stop& s : stops_) {
    cairo_pattern_add_color_stop_rgba(pattern_, s.offset, s.color.r, s.color.g, s.color.b, s.color.a * alpha);
  }
  cairo_pattern_set_extend(pattern_, CAIRO_EXTEND_PAD);
  return pattern_;
}

// ==== pictures ===================================================================================

std::shared_ptr<CanvasImage> CanvasImage::LoadPng(const std::string& hostPath, std::string* why) {
  uint32_t width = 0, height = 0;
  if (!PngSize(hostPath, &width, &height)) {
    // PngSize fails alike for a missing file and a wrong header; opening it again tells which
    // message fits.
    FILE* file = std::fopen(hostPath.c_str(), "rb");
    if (!file) {
      *why = "cannot open the file";
    } else {
      std::fclose(file);
      *why = "not a PNG picture";
    }
    return nullptr;
  }
  // The product is taken in 64 bits, as 65536 x 65536 would wrap to 0 in 32.
  if (width == 0 || height == 0 || width > static_cast<uint32_t>(Canvas::kMaxSide) ||
      height > static_cast<uint32_t>(Canvas::kMaxSide) || int64_t{width} * height > Canvas::kMaxPixels) {
    *why = "the picture is too large";
    return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create_from_png(hostPath.c_str());
  // Cairo reports failure through an error surface rather than null, and that surface is still
  // released here.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    *why = std::string("the PNG cannot be read: ") + cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return nullptr;
  }
  std::shared_ptr<CanvasImage> image(new CanvasImage());
  image->surface_ = surface;
  image->width_ = cairo_image_surface_get_width(surface);
  image->height_ = cairo_image_surface_get_height(surface);
  return image;
}

// Copies the pixels, so the caller keeps its buffer, which must hold width * height * 4 bytes in
// tightly packed rows. Sides outside 1..kMaxSide give null.
std::shared_ptr<CanvasImage> CanvasImage::FromRgba(int width, int height, const uint8_t* rgba) {
  if (width <= 0 || height <= 0 || width > Canvas::kMaxSide || height > Canvas::kMaxSide) return nullptr;
  std::shared_ptr<CanvasImage> image(new CanvasImage());
  image->surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  image->width_ = width;
  image->height_ = height;
  uint8_t* data = cairo_image_surface_get_data(image->surface_);
  // Cairo chooses the row length in bytes, so rows are found by stride and not by width * 4.
  const int stride = cairo_image_surface_get_stride(image->surface_);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) row[x] = Premultiplied(rgba + (static_cast<size_t>(y) * width + x) * 4);
  }
  // Cairo must be told that its memory was written directly, or it may go on using what it cached.
  cairo_surface_mark_dirty(image->surface_);
  return image;
}

CanvasImage::~CanvasImage() {
  if (surface_) cairo_surface_destroy(surface_);
}

void Canvas::DrawImage(const CanvasImage& image, double sx, double sy, double sw, double sh, double dx, double dy,
                       double dw, double dh) {
  if (!Finite(sx, sy, sw, sh, dx, dy, dw, dh)) return;
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
  // The cut below reads sx + sw as the right edge, so the sides must be positive by then.
  FlipNegativeSide(sx, sw);
  FlipNegativeSide(sy, sh);
  FlipNegativeSide(dx, dw);
  FlipNegativeSide(dy, dh);
  // The source is cut to the picture, and the destination by the same proportion.
  const double scaleX = dw / sw, scaleY = dh / sh;
  // With a picture 100 wide, sx -50, sw 200, dx 0 and dw 400, the scale is 2 and the source is cut
  // to 0..100. dx then moves by 50 * 2 to 100, and the picture covers 100..300. The scale must be
  // taken before the cut, or the picture would be stretched.
  const double left = std::max(sx, 0.0), top = std::max(sy, 0.0);
  const double right = std::min(sx + sw, static_cast<double>(image.width()));
  const double bottom = std::min(sy + sh, static_cast<double>(image.height()));
  if (right <= left || bottom <= top) return;
  dx += (left - sx) * scaleX;
  dy += (top - sy) * scaleY;
  sx = left;
  sy = top;
  sw = right - left;
  sh = bottom - top;
  if (!UseTransform()) return;
  // cairo_save does not keep the current path, and the rectangle below would mix with it. All
  // early returns come before this line, so PutPathBack always follows.
  cairo_path_t* aside = SetPathAside();
  {
    cairo_save(cr_);
    cairo_translate(cr_, dx, dy);
    cairo_scale(cr_, scaleX, scaleY);
    // User space now counts in picture pixels from the destination's corner; the negative offset
    // brings the source's corner there.
    cairo_set_source_surface(cr_, image.surface(), -sx, -sy);
    // Without this, smoothing would blend the picture's edge with the transparent space around it.
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr_, 0, 0, sw, sh);
    if (state().globalAlpha >= 1) {
      cairo_fill(cr_);
    } else {
      // cairo_fill takes no alpha, so the rectangle becomes a clip and is painted through; the
      // restore lifts that clip again.
      cairo_clip(cr_);
      cairo_paint_with_alpha(cr_, state().globalAlpha);
    }
    cairo_restore(cr_);
  }
  PutPathBack(aside);
  dirty_ = true;
}

// ==== pixels =====================================================================================

void Canvas::GetImageData(int sx, int sy, int sw, int sh, uint8_t* rgba) {
  // Without a bitmap the loops still run and write transparent black, so the caller's buffer is
  // filled in full either way.
  const uint8_t* pixels = Pixels();
  const int stride = pixels ? Stride() : 0;
  for (int y = 0; y < sh; ++y) {
    // 64 bits, because sx or sy near the int limit plus an offset would overflow.
    const int64_t cy = int64_t{sy} + y;
    uint8_t* out = rgba + static_cast<size_t>(y) * sw * 4;
    for (int x = 0; x < sw; ++x, out += 4) {
      const int64_t cx = int64_t{sx} + x;
      if (!pixels || cx < 0 || cy < 0 || cx >= width_ || cy >= height_) {
        std::memset(out, 0, 4);
        continue;
      }
      const auto* row = reinterpret_cast<const uint32_t*>(pixels + cy * stride);
      Unpremultiplied(row[cx], out);
    }
  }
}

// Writes pixels straight into the bitmap, replacing what is there: transform, clip, alpha and
// compositing play no part. The dirty rectangle is in source coordinates, and dx, dy shift it onto
// the canvas.
void Canvas::PutImageData(const uint8_t* rgba, int w, int h, int dx, int dy, int dirtyX, int dirtyY, int dirtyW,
                          int dirtyH) {
  int64_t x0 = dirtyX, y0 = dirtyY, dw = dirtyW, dh = dirtyH;
  // A negative side extends backwards: dirtyX 10 with dirtyW -4 means 6..10. Negating in 64 bits
  // holds even for the smallest int.
  if (dw < 0) {
    x0 += dw;
    dw = -dw;
  }
  if (dh < 0) {
    y0 += dh;
    dh = -dh;
  }
  // Cutting the left must shorten the width as well: x0 -3 with dw 5 leaves 0 and 2.
  if (x0 < 0) {
    dw += x0;
    x0 = 0;
  }
  if (y0 < 0) {
    dh += y0;
    y0 = 0;
  }
  if (x0 + dw > w) dw = w - x0;
  if (y0 + dh > h) dh = h - y0;
  if (dw <= 0 || dh <= 0 || width_ == 0 || height_ == 0) return;
  // Drawing cairo still holds back must reach memory before it is touched directly; the mark_dirty
  // at the end is the other half of this pair.
  cairo_surface_flush(surface_);
  uint8_t* pixels = cairo_image_surface_get_data(surface_);
  const int stride = Stride();
  for (int64_t y = y0; y < y0 + dh; ++y) {
    const int64_t cy = dy + y;
    // The source was cut to its own size above; the canvas edges are checked here, pixel by pixel,
    // after the shift.
    if (cy < 0 || cy >= height_) continue;
    auto* row = reinterpret_cast<uint32_t*>(pixels + cy * stride);
    for (int64_t x = x0; x < x0 + dw; ++x) {
      const int64_t cx = dx + x;
      if (cx < 0 || cx >= width_) continue;
      row[cx] = Premultiplied(rgba + (y * w + x) * 4);
    }
  }
  cairo_surface_mark_dirty(surface_);
  dirty_ = true;
}

}  // namespace nubo::player
