// Keyboard and mouse state, character translation and accelerators.
//
// Key and button state is desktop state (desktop.h sets it). GetAsyncKeyState reads it as it is
// now, with the physical buttons, as on the platform: with swapped buttons the primary button is
// VK_RBUTTON; it answers 0x8000 while the key is down and bit 0 when it was pressed since the
// previous query. GetKeyState, TranslateMessage and TranslateAcceleratorW read the state as of
// the input message the thread took last, so a key's character follows the Shift state of its
// own press.
// TranslateMessage posts WM_CHAR / WM_SYSCHAR for the keys of the US layout (keyboard_layout.h).
// TranslateAcceleratorW: a character entry (no FVIRTKEY) matches WM_CHAR of its character, or
// WM_SYSCHAR when it has FALT (Alt + key arrives as WM_SYSCHAR); a virtual-key entry matches
// WM_KEYDOWN / WM_SYSKEYDOWN of its key with the same Shift, Ctrl and Alt state. The first match
// sends WM_COMMAND (high word 1) to the window given.
#include <algorithm>

#include "platform/win32/desktop.h"
#include "platform/win32/display_backend.h"
#include "platform/win32/keyboard_layout.h"
#include "platform/win32/user_state.h"

namespace nubo::win32::user {
namespace {

std::map<uintptr_t, std::vector<ACCEL>>& Tables() {
  static auto* tables = new std::map<uintptr_t, std::vector<ACCEL>>;
  return *tables;
}
uintptr_t g_nextTable = 0x40010;

constexpr LPARAM kAltBit = LPARAM{1} << 29;

bool Matches(const ACCEL& entry, const MSG& msg, const std::array<uint8_t, 256>& keys) {
  if (entry.fVirt & FVIRTKEY) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    if (entry.key != msg.wParam) return false;
    bool alt = (msg.lParam & kAltBit) != 0;
    return ((entry.fVirt & FSHIFT) != 0) == ((keys[VK_SHIFT] & 0x80) != 0) &&
           ((entry.fVirt & FCONTROL) != 0) == ((keys[VK_CONTROL] & 0x80) != 0) && ((entry.fVirt & FALT) != 0) == alt;
  }
  if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR) return false;
  if (entry.key != msg.wParam) return false;
  return ((entry.fVirt & FALT) != 0) == (msg.message == WM_SYSCHAR);
}

}  // namespace

HACCEL NewAcceleratorTable(std::vector<ACCEL> entries) {
  uintptr_t value = g_nextTable;
  g_nextTable += 2;
  Tables()[value] = std::move(entries);
  return reinterpret_cast<HACCEL>(value);
}

bool AcceleratorTableExists(HACCEL table) { return Tables().count(reinterpret_cast<uintptr_t>(table)) != 0; }

}  // namespace nubo::win32::user

using namespace nubo::win32::user;

SHORT WINAPI GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  Guard lock(StateLock());
  DesktopState& desk = Desktop();
  unsigned value = (desk.keyDown[virtualKey] ? 0x8000u : 0u) | (desk.pressedSinceQuery[virtualKey] ? 1u : 0u);
  desk.pressedSinceQuery[virtualKey] = false;
  return static_cast<SHORT>(value);
}

SHORT WINAPI GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  Guard lock(StateLock());
  DesktopState& desk = Desktop();
  // The logical buttons: swapped buttons exchange them.
  if (desk.swapped && virtualKey == VK_LBUTTON) {
    virtualKey = VK_RBUTTON;
  } else if (desk.swapped && virtualKey == VK_RBUTTON) {
    virtualKey = VK_LBUTTON;
  }
  // The state as of the input message the thread took last; the low bit is the key's toggle
  // (Caps Lock's light), flipped by each press.
  uint8_t key = CurrentQueue()->keys[static_cast<size_t>(virtualKey)];
  return static_cast<SHORT>(((key & 0x80) ? 0x8000u : 0u) | ((key & 0x01) ? 1u : 0u));
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (point == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // A real display's pointer moves without telling when a window moved under it.
  POINT live{};
  if (nubo::win32::display::Current().PointerOnScreen(&live)) nubo::win32::desktop::MoveMouse(live.x, live.y);
  Guard lock(StateLock());
  *point = Desktop().cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  Guard lock(StateLock());
  DesktopState& desk = Desktop();
  desk.cursor.x = std::clamp<LONG>(x, 0, std::max<LONG>(desk.screen.cx - 1, 0));
  desk.cursor.y = std::clamp<LONG>(y, 0, std::max<LONG>(desk.screen.cy - 1, 0));
  return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return FALSE;
  UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return FALSE;
  if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
    WCHAR character;
    {
      Guard lock(StateLock());
      const std::array<uint8_t, 256>& keys = CurrentQueue()->keys;
      character = CharacterOfKey(msg->wParam, (keys[VK_SHIFT] & 0x80) != 0, (keys[VK_CONTROL] & 0x80) != 0);
    }
    if (character != 0) {
      PostMessageW(msg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, character, msg->lParam);
    }
  }
  return TRUE;
}

int WINAPI TranslateAcceleratorW(HWND window, HACCEL table, LPMSG msg) {
  if (msg == nullptr) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_CHAR &&
      msg->message != WM_SYSCHAR) {
    return 0;
  }
  WORD command = 0;
  {
    Guard lock(StateLock());
    if (!LookupWindow(window)) return 0;
    auto found = Tables().find(reinterpret_cast<uintptr_t>(table));
    if (found == Tables().end()) {
      SetLastError(ERROR_INVALID_ACCEL_HANDLE);
      return 0;
    }
    const std::array<uint8_t, 256>& keys = CurrentQueue()->keys;
    const ACCEL* hit = nullptr;
    for (const ACCEL& entry : found->second) {
      if (Matches(entry, *msg, keys)) {
        hit = &entry;
        break;
      }
    }
    if (hit == nullptr) return 0;
    command = hit->cmd;
  }
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(command, 1), 0);
  return 1;
}

HACCEL WINAPI CreateAcceleratorTableW(LPACCEL entries, int count) {
  if (entries == nullptr || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard lock(StateLock());
  return NewAcceleratorTable(std::vector<ACCEL>(entries, entries + count));
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL table) {
  Guard lock(StateLock());
  if (Tables().erase(reinterpret_cast<uintptr_t>(table)) == 0) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return FALSE;
  }
  return TRUE;
}
