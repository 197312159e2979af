// Windows build: the stage has no drawing context here (stage.getContext answers null, see
// player/no_canvas.cpp), so the canvas is only the stage's size, which the control keeps in step;
// it never has pixels to present.
#pragma once

#include <cstdint>

namespace nubo::player {

class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {}
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  int width() const { return width_; }
  int height() const { return height_; }
  const uint8_t* Pixels() { return nullptr; }
  int Stride() const { return width_ * 4; }
  bool TakeDirty() { return false; }
  bool dirty() const { return false; }

 private:
  int width_;
  int height_;
};

}  // namespace nubo::player
