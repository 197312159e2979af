// The presented picture, composed with cairo: the background colour, the canvas over it.
#include "platform/player/stage_picture.h"

#include "platform/player/canvas.h"

namespace nubo::player {

StagePicture::~StagePicture() {
  if (frame_) cairo_surface_destroy(frame_);
}

// Returns pixels owned by frame_: they are overwritten by the next call, and freed when the size
// changes or this object is destroyed. Returns null when the canvas has no pixels.
const uint8_t* StagePicture::Compose(Canvas& canvas, COLORREF background) {
  const uint8_t* pixels = canvas.Pixels();
  if (!pixels) return nullptr;
  if (!frame_ || width_ != canvas.width() || height_ != canvas.height()) {
    if (frame_) cairo_surface_destroy(frame_);
    width_ = canvas.width();
    height_ = canvas.height();
    frame_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
  }
  // Wraps the canvas memory without copying, so it must stay valid until `source` is destroyed
  // below.
  cairo_surface_t* source = cairo_image_surface_create_for_data(const_cast<uint8_t*>(pixels), CAIRO_FORMAT_ARGB32,
                                                                width_, height_, canvas.Stride());
  cairo_t* cr = cairo_create(frame_);
  // SOURCE replaces last time's picture instead of blending with it.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // A COLORREF keeps red in its low byte: 0x0000FF gives (1, 0, 0).
  cairo_set_source_rgb(cr, (background & 0xFF) / 255.0, ((background >> 8) & 0xFF) / 255.0,
                       ((background >> 16) & 0xFF) / 255.0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(source);
  // Cairo requires a flush before its pixels are read directly.
  cairo_surface_flush(frame_);
  return cairo_image_surface_get_data(frame_);
}

}  // namespace nubo::player
