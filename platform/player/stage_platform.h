// The platform calls of the stage: presenting the picture, the mouse capture, the focus and the
// leave notice. Layer-internal.
#pragma once

#include <cstdint>

#include "platform/win32/base.h"

namespace nubo::player {

inline constexpr UINT kMouseLeaveMessage = 0x02A3;  // WM_MOUSELEAVE

// Presents the opaque top-down 32 bpp rows (width * 4 bytes apart) at the client's top-left, or
// fills width × height with the background when there are none.
void PresentStage(HDC dc, const uint8_t* bits, int width, int height, COLORREF background);
// A button went down: the window takes the focus and the mouse.
void HoldMouse(HWND window);
// The last button is up: the capture ends.
void LetMouseGo(HWND window);
// Asks for WM_MOUSELEAVE; false when the platform will not send one.
bool AskForLeave(HWND window);

}  // namespace nubo::player
