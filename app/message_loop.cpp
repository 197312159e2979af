/*
 * Pumps the thread's messages; a step that takes a message ends its turn, so the order of the
 * checks decides who sees it first.
 */
#include "app/message_loop.h"

#include "filestream/file_stream_service.h"
#include "platform/win32/user.h"

int RunMessageLoop(HACCEL accelerators) {
  MSG msg = {};
  while (GetMessageW(&msg, nullptr, 0, 0) != 0) {
    if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == VK_F18) {
      // Changed before translation, so that TranslateMessage produces the Backspace character.
      msg.wParam = VK_BACK;
    }
    if (DispatchFileStreamMessage(msg)) continue;
    if (TranslateAcceleratorW(msg.hwnd, accelerators, &msg) != 0) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
