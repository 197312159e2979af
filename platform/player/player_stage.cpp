// The stage of the stand-in control: the movie's canvas, the frame clock, the paint and the
// user's input.
//
// Frames. What a movie draws is shown when its turn ends: the window is invalidated at once when
// the last invalidation is a frame (16 ms) old, and the end of a turn starts the frame clock, a
// 16 ms timer of the control's window. Each tick runs the frame callbacks the movie asked for
// (while the stage is shown), then invalidates the window if the canvas changed; the clock stops
// when no callback waits. The paint itself comes when the loop is idle, so the stage is painted
// at most about once a frame, about 60 times a second.
//
// Input. The control's window gets the mouse and keyboard messages the site passes on (with
// right-click reporting on, the site keeps the right button's). A press gives the window the
// focus and captures the mouse until the last button is up, so the release arrives also
// outside; the first move asks for the leave notice.
#include "platform/player/canvas.h"
#include "platform/player/player_control.h"
#include "platform/player/stage_picture.h"
#include "platform/win32/user.h"

namespace nubo::player {
namespace {

constexpr UINT kFrameMilliseconds = 16;

bool IsButtonDown(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

bool IsButtonUp(UINT message) { return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP; }

bool IsInput(UINT message) {
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) return true;
  switch (message) {
    case WM_MOUSELEAVE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ==== canvas and frames ==========================================================================

std::shared_ptr<Canvas> PlayerControl::StageCanvas() {
  if (!canvas_) canvas_ = std::make_shared<Canvas>(stage_.cx, stage_.cy);
  return canvas_;
}

void PlayerControl::OnTurnEnded() {
  // A turn that ends a frame's time after the last paint is shown at once; else the clock's next
  // tick shows it, so the stage is never painted more often than once a frame.
  const auto now = std::chrono::steady_clock::now();
  const bool frameOld = now - lastInvalidate_ >= std::chrono::milliseconds(kFrameMilliseconds);
  if (canvas_ && canvas_->dirty() && window_ && frameOld) {
    lastInvalidate_ = now;
    InvalidateRect(window_, nullptr, FALSE);
  }
  StartFrameClock();
}

void PlayerControl::StartFrameClock() {
  if (frameClock_ || !window_) return;
  frameClock_ = SetTimer(window_, kFrameTimerId, kFrameMilliseconds, nullptr) != 0;
}

void PlayerControl::StopFrameClock() {
  if (frameClock_ && window_) KillTimer(window_, kFrameTimerId);
  frameClock_ = false;
}

void PlayerControl::OnFrameTick() {
  AddRef();
  std::shared_ptr<Movie> movie = started_ ? movie_ : nullptr;
  if (movie && movie->WantsFrame() && window_ && IsWindowVisible(window_)) {
    HWND top = window_;
    while (HWND parent = GetParent(top)) top = parent;
    if (!IsIconic(top)) {
      const double now =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clockStart_).count();
      try {
        movie->RunFrame(now);
      } catch (...) {
      }
    }
  }
  if (canvas_ && canvas_->dirty() && window_) {
    lastInvalidate_ = std::chrono::steady_clock::now();
    InvalidateRect(window_, nullptr, FALSE);
  }
  if (!(started_ && movie_ && movie_->WantsFrame())) StopFrameClock();
  Release();
}

void PlayerControl::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  if (dc) {
    const COLORREF background = backgroundColor_ < 0 ? RGB(255, 255, 255) : static_cast<COLORREF>(backgroundColor_);
    const uint8_t* bits = nullptr;
    if (canvas_) {
      if (!picture_) picture_ = std::make_unique<StagePicture>();
      canvas_->TakeDirty();
      bits = picture_->Compose(*canvas_, background);
    }
    if (bits) {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(info.bmiHeader);
      info.bmiHeader.biWidth = picture_->width();
      info.bmiHeader.biHeight = -picture_->height();  // top-down
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      StretchDIBits(dc, 0, 0, picture_->width(), picture_->height(), 0, 0, picture_->width(), picture_->height(), bits,
                    &info, DIB_RGB_COLORS, SRCCOPY);
    } else {
      // A movie that never asked for a context shows the background colour.
      HBRUSH brush = CreateSolidBrush(background);
      const RECT all{0, 0, stage_.cx, stage_.cy};
      FillRect(dc, &all, brush);
      DeleteObject(brush);
    }
  }
  EndPaint(window_, &paint);
}

void PlayerControl::OnResized() {
  resizePosted_ = false;
  if (announced_.cx == stage_.cx && announced_.cy == stage_.cy) return;
  announced_ = stage_;
  StageEvent resized;
  resized.type = "resize";
  Dispatch(resized);
}

// ==== input ======================================================================================

bool PlayerControl::OnInput(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsInput(message) || !window_) return false;
  AddRef();
  if (IsButtonDown(message)) {
    if (GetFocus() != window_) SetFocus(window_);  // WM_SETFOCUS comes first: "focus" before "mousedown"
    SetCapture(window_);
  }
  if (message == WM_MOUSEWHEEL) {
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(window_, &at);
    lParam = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
  }
  if (message == WM_MOUSEMOVE && !tracking_) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window_;
    tracking_ = TrackMouseEvent(&track) != FALSE;
  }
  if (message == WM_MOUSELEAVE) tracking_ = false;
  const KeyModifiers keys{GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
  const StageEvents events = input_.Translate(message, wParam, lParam, keys);
  if (IsButtonUp(message) && !input_.ButtonsHeld() && GetCapture() == window_) ReleaseCapture();
  for (int i = 0; i < events.count; ++i) Dispatch(events.items[i]);
  Release();
  return true;
}

void PlayerControl::Dispatch(const StageEvent& event) {
  if (!started_ || !movie_) return;
  std::shared_ptr<Movie> movie = movie_;
  try {
    movie->DispatchStageEvent(event);
  } catch (...) {
  }
}

}  // namespace nubo::player
