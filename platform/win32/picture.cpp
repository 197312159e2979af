// Pictures and rectangle lists (picture.h).
#include "platform/win32/picture.h"

#include <cairo.h>

#include <algorithm>

namespace nubo::win32::user {

// Negative sizes become 0, and the pixel count uses the clamped members, so Picture(-5, 10, 0)
// holds no pixels.
Picture::Picture(int w, int h, uint32_t fill)
    : width(std::max(w, 0)),
      height(std::max(h, 0)),
      pixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

// The surface borrows the pixel memory, so it must not outlive the picture. The caller owns the
// surface and must destroy it.
cairo_surface_t* Picture::Surface() {
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, width,
                                             height, width * 4);
}

// Right and bottom are exclusive, so rectangles that merely touch do not overlap.
bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return IsEmpty(r) ? RECT{0, 0, 0, 0} : r;
}

RECT Offset(const RECT& r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Empty inputs are skipped; otherwise {0, 0, 0, 0} would stretch the result to the origin.
RECT Bounds(const RECT& a, const RECT& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RectList ClipTo(const RectList& list, const RECT& box) {
  RectList out;
  for (const RECT& r : list) {
    RECT cut = Intersect(r, box);
    if (!IsEmpty(cut)) out.push_back(cut);
  }
  return out;
}

// Taking {2, 3, 5, 7} from {0, 0, 10, 10} leaves {0, 0, 10, 3}, {0, 7, 10, 10}, {0, 3, 2, 7} and
// {5, 3, 10, 7}. The pieces never overlap.
RectList Subtract(const RectList& list, const RECT& hole) {
  RectList out;
  for (const RECT& r : list) {
    RECT cut = Intersect(r, hole);
    if (IsEmpty(cut)) {
      out.push_back(r);
      continue;
    }
    // Up to four pieces: the band above, the band below, and left and right of the hole between.
    if (r.top < cut.top) out.push_back(RECT{r.left, r.top, r.right, cut.top});
    if (cut.bottom < r.bottom) out.push_back(RECT{r.left, cut.bottom, r.right, r.bottom});
    if (r.left < cut.left) out.push_back(RECT{r.left, cut.top, cut.left, cut.bottom});
    if (cut.right < r.right) out.push_back(RECT{cut.right, cut.top, r.right, cut.bottom});
  }
  return out;
}

// Nothing is clipped here: callers must pass rectangles that lie inside the picture.
void FillRects(Picture& picture, const RectList& rects, uint32_t pixel) {
  for (const RECT& r : rects) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      uint32_t* row = picture.Row(static_cast<int>(y));
      std::fill(row + r.left, row + r.right, pixel);
    }
  }
}

}  // namespace nubo::win32::user
