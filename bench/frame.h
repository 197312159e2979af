// The 1920 x 1080 frame the presenting benchmarks draw: noise in every pixel, painted by a window
// class of its own whose WM_PAINT hands it to StretchDIBits, as a movie's stage does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/win32/user.h"

namespace bench {

constexpr int kFrameWidth = 1920, kFrameHeight = 1080;

inline std::vector<uint32_t>& Frame() {
  static std::vector<uint32_t> frame;
  return frame;
}

inline LRESULT CALLBACK FramePaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kFrameWidth, -kFrameHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  const int rows = StretchDIBits(dc, 0, 0, kFrameWidth, kFrameHeight, 0, 0, kFrameWidth, kFrameHeight, Frame().data(),
                                 &info, DIB_RGB_COLORS, SRCCOPY);
  EndPaint(window, &paint);
  if (rows != kFrameHeight) {
    std::fprintf(stderr, "bench: StretchDIBits drew nothing\n");
    std::exit(1);
  }
  return 0;
}

// Fills the frame and registers the class `className` that paints it.
inline void PrepareFrame(LPCWSTR className) {
  std::vector<uint32_t>& frame = Frame();
  frame.assign(static_cast<size_t>(kFrameWidth) * kFrameHeight, 0);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) | 0xFF000000u;
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = FramePaintProc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = className;
  RegisterClassExW(&cls);
}

}  // namespace bench
