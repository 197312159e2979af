// What the control presents in its WM_PAINT: the movie's canvas over the control's background
// colour, as one opaque 32 bpp top-down picture (bytes B, G, R, unused), the layout that
// StretchDIBits takes. Layer-internal.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "platform/win32/base.h"

namespace nubo::player {

class Canvas;

class StagePicture {
 public:
  StagePicture() = default;
  ~StagePicture();
  StagePicture(const StagePicture&) = delete;
  StagePicture& operator=(const StagePicture&) = delete;

  // Composes the canvas over the background (a COLORREF: red in the low byte); the rows are
  // width * 4 bytes apart. None for an empty canvas.
  const uint8_t* Compose(Canvas& canvas, COLORREF background);
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  cairo_surface_t* frame_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace nubo::player
