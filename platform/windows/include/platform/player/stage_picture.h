// Windows build: a canvas without pixels composes no picture, so the control paints only its
// background (see canvas.h here).
#pragma once

#include <cstdint>

#include "platform/player/canvas.h"
#include "platform/win32/base.h"

namespace nubo::player {

class StagePicture {
 public:
  const uint8_t* Compose(Canvas& canvas, COLORREF) { return canvas.Pixels(); }
  int width() const { return 0; }
  int height() const { return 0; }
};

}  // namespace nubo::player
