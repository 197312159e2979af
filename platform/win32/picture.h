// A top-level window's picture and the rectangle lists that clip drawing into it. Layer-internal.
//
// Pixels are 32-bit words 0x00RRGGBB (cairo's RGB24), rows top-down with no padding: a DIB's
// BGRX bytes on this little-endian host, so a 32-bit DIB row is copied as it stands. The high
// byte carries nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/base.h"

typedef struct _cairo_surface cairo_surface_t;

namespace nubo::win32::user {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  Picture(int w, int h, uint32_t fill);
  uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  // A cairo surface over the pixels (the caller destroys it; the picture must outlive it).
  cairo_surface_t* Surface();
};

// Disjoint rectangles; drawing lands only inside them.
using RectList = std::vector<RECT>;

bool IsEmpty(const RECT& r);
RECT Intersect(const RECT& a, const RECT& b);
RECT Offset(const RECT& r, LONG dx, LONG dy);
RECT Bounds(const RECT& a, const RECT& b);  // the smallest rectangle holding both (empty ones ignored)
// Every rectangle of the list cut to the box.
RectList ClipTo(const RectList& list, const RECT& box);
// The list with the rectangle taken out.
RectList Subtract(const RectList& list, const RECT& hole);

// 0x00BBGGRR (COLORREF) to 0x00RRGGBB and back.
inline uint32_t PixelOf(COLORREF color) { return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF); }
inline COLORREF ColorOf(uint32_t pixel) { return PixelOf(pixel & 0xFFFFFF); }

// Fills the rectangles (already clipped to the picture) with one colour.
void FillRects(Picture& picture, const RectList& rects, uint32_t pixel);

}  // namespace nubo::win32::user
