#include "platform/player/stage_platform.h"

#include "platform/win32/user.h"

namespace nubo::player {

// Until the layer paints and captures (its painting and input half), these do nothing.
void PresentStage(HDC, const uint8_t*, int, int, COLORREF) {}
void HoldMouse(HWND) {}
void LetMouseGo(HWND) {}
bool AskForLeave(HWND) { return false; }

}  // namespace nubo::player
