/*
 * Turns one window message into zero to three StageEvents. Translate first fills a base event with
 * position and modifiers, then the case for the message stamps copies of it with a type and button
 * data; key messages also go through KeyNames. Two facts outlive a call: the buttons held, and
 * whether a left double-click awaits its release. Messages must therefore be passed to the same
 * StageInput in the order they arrive.
 */
#include "platform/player/stage_input.h"

#include "platform/win32/user.h"

namespace nubo::player {
namespace {

struct NamedKey {
  WPARAM vk;
  const char* key;
  const char* shifted;
  const char* code;
};

// The keys a US keyboard names beyond letters and digits.
constexpr NamedKey kNamedKeys[] = {
    {0x08, "Backspace", "Backspace", "Backspace"},
    {0x09, "Tab", "Tab", "Tab"},
    {0x0D, "Enter", "Enter", "Enter"},
    {0x10, "Shift", "Shift", "ShiftLeft"},
    {0x11, "Control", "Control", "ControlLeft"},
    {0x12, "Alt", "Alt", "AltLeft"},
    {0x1B, "Escape", "Escape", "Escape"},
    {0x20, " ", " ", "Space"},
    {0x21, "PageUp", "PageUp", "PageUp"},
    {0x22, "PageDown", "PageDown", "PageDown"},
    {0x23, "End", "End", "End"},
    {0x24, "Home", "Home", "Home"},
    {0x25, "ArrowLeft", "ArrowLeft", "ArrowLeft"},
    {0x26, "ArrowUp", "ArrowUp", "ArrowUp"},
    {0x27, "ArrowRight", "ArrowRight", "ArrowRight"},
    {0x28, "ArrowDown", "ArrowDown", "ArrowDown"},
    {0x2D, "Insert", "Insert", "Insert"},
    {0x2E, "Delete", "Delete", "Delete"},
    {0xBA, ";", ":", "Semicolon"},
    {0xBB, "=", "+", "Equal"},
    {0xBC, ",", "<", "Comma"},
    {0xBD, "-", "_", "Minus"},
    {0xBE, ".", ">", "Period"},
    {0xBF, "/", "?", "Slash"},
};

constexpr const char* kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
constexpr const char* kCapitals[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                     "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr const char* kLetterCodes[] = {"KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI",
                                        "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR",
                                        "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};
constexpr const char* kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
// Indexed by the digit itself, so ")" comes first as the shifted 0 of a US keyboard.
constexpr const char* kShiftedDigits[] = {")", "!", "@", "#", "$", "%", "^", "&", "*", "("};
constexpr const char* kDigitCodes[] = {"Digit0", "Digit1", "Digit2", "Digit3", "Digit4",
                                       "Digit5", "Digit6", "Digit7", "Digit8", "Digit9"};
constexpr const char* kFunctionKeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

int ButtonOf(UINT message) {
  switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return 2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return 1;
    default:
      return 0;
  }
}

// Button numbers and mask bits follow different orders: button 1 (middle) is bit 4, while button 2
// (right) is bit 2.
int BitOf(int button) { return button == 0 ? 1 : button == 1 ? 4 : 2; }

int ButtonsOf(WPARAM wParam) {
  return ((wParam & MK_LBUTTON) ? 1 : 0) | ((wParam & MK_RBUTTON) ? 2 : 0) | ((wParam & MK_MBUTTON) ? 4 : 0);
}

}  // namespace

// Virtual keys for letters and digits equal their ASCII capitals and digits, so subtracting 'A' or
// '0' gives the table index. Function keys work alike: 0x74 - 0x70 = 4 selects "F5". Both outputs
// point to static text that the caller must not free.
void KeyNames(WPARAM vk, bool shift, const char** key, const char** code) {
  *key = "Unidentified";
  *code = "";
  if (vk >= 'A' && vk <= 'Z') {
    *key = shift ? kCapitals[vk - 'A'] : kLetters[vk - 'A'];
    *code = kLetterCodes[vk - 'A'];
  } else if (vk >= '0' && vk <= '9') {
    *key = shift ? kShiftedDigits[vk - '0'] : kDigits[vk - '0'];
    *code = kDigitCodes[vk - '0'];
  } else if (vk >= 0x70 && vk <= 0x7B) {
    *key = *code = kFunctionKeys[vk - 0x70];
  } else {
    for (const NamedKey& k : kNamedKeys) {
      if (k.vk != vk) continue;
      *key = shift ? k.shifted : k.key;
      *code = k.code;
      break;
    }
  }
}

StageEvents StageInput::Translate(UINT message, WPARAM wParam, LPARAM lParam, KeyModifiers keys) {
  StageEvents out;
  // Does not check the bound: a case may add at most three events, the size of `items`. References
  // it returns stay valid while further events are added, as the array never moves.
  auto add = [&out](const char* type) -> StageEvent& {
    StageEvent& e = out.items[out.count++];
    e.type = type;
    return e;
  };
  // WM_MOUSELEAVE lies outside the WM_MOUSEFIRST to WM_MOUSELAST range and has to be named
  // separately.
  const bool mouse = (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSELEAVE;
  StageEvent base;
  if (mouse) {
    // These macros sign-extend each half of lParam, which keeps negative positions from a captured
    // mouse negative.
    base.x = GET_X_LPARAM(lParam);
    base.y = GET_Y_LPARAM(lParam);
    // Mouse messages carry Shift and Ctrl in wParam, but WM_MOUSELEAVE does not, so it takes them
    // from `keys`. Alt has no wParam flag and comes from `keys` in both cases.
    if (message != WM_MOUSELEAVE) {
      base.shiftKey = (wParam & MK_SHIFT) != 0;
      base.ctrlKey = (wParam & MK_CONTROL) != 0;
    } else {
      base.shiftKey = keys.shift;
      base.ctrlKey = keys.ctrl;
    }
    base.altKey = keys.alt;
  } else {
    base.shiftKey = keys.shift;
    base.ctrlKey = keys.ctrl;
    base.altKey = keys.alt;
  }
  auto mouseEvent = [&](const char* type) -> StageEvent& {
    StageEvent& e = add(type);
    // Assigning `base` overwrites the whole event, its type included, so the type is saved and put
    // back.
    const char* kept = e.type;
    e = base;
    e.type = kept;
    return e;
  };

  switch (message) {
    case WM_MOUSEMOVE: {
      // Each move takes the mask afresh from Windows, which corrects held_ if a release went to
      // another window.
      held_ = ButtonsOf(wParam);
      mouseEvent("mousemove").buttons = held_;
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      const int button = ButtonOf(message);
      // The pressed button is added explicitly, whatever wParam says: pressing right while left is
      // held gives 1 | 2 = 3.
      held_ = ButtonsOf(wParam) | BitOf(button);
      // Only noted here, since "dblclick" must follow the second "mouseup" and "click".
      if (message == WM_LBUTTONDBLCLK) doubleClick_ = true;
      StageEvent& e = mouseEvent("mousedown");
      e.button = button;
      e.buttons = held_;
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const int button = ButtonOf(message);
      // The released button is masked out, so letting go of left while right is held leaves 2.
      held_ = ButtonsOf(wParam) & ~BitOf(button);
      StageEvent& up = mouseEvent("mouseup");
      up.button = button;
      up.buttons = held_;
      if (button == 0) {
        StageEvent& click = mouseEvent("click");
        click.buttons = held_;
        if (doubleClick_) {
          StageEvent& twice = mouseEvent("dblclick");
          twice.buttons = held_;
          doubleClick_ = false;
        }
      } else if (button == 2) {
        StageEvent& menu = mouseEvent("contextmenu");
        menu.button = 2;
        menu.buttons = held_;
      }
      break;
    }
    case WM_MOUSEWHEEL: {
      // One notch (120) is 100 pixels of scrolling; turning away from the user scrolls up.
      const auto delta = static_cast<short>(HIWORD(wParam));
      StageEvent& e = mouseEvent("wheel");
      e.buttons = ButtonsOf(LOWORD(wParam));
      // The sign flips because a positive delta means turning away: 120 gives -100 and -60 gives
      // 50.
      e.deltaY = -delta * 100.0 / 120.0;
      break;
    }
    case WM_MOUSELEAVE: {
      StageEvent& e = mouseEvent("mouseleave");
      // The message has no position, so the coordinates are zeroed; the buttons come from the last
      // message that set held_.
      e.x = e.y = 0;
      e.buttons = held_;
      break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      StageEvent& e = add(down ? "keydown" : "keyup");
      const char* type = e.type;
      e = base;
      e.type = type;
      KeyNames(wParam, keys.shift, &e.key, &e.code);
      // Bit 30 says the key was already down before this message. It is also set on every release,
      // hence the test for `down`.
      e.repeat = down && (lParam & (LPARAM{1} << 30)) != 0;
      break;
    }
    case WM_SETFOCUS:
      add("focus");
      break;
    case WM_KILLFOCUS:
      add("blur");
      break;
    // Other messages return a count of zero.
    default:
      break;
  }
  return out;
}

}  // namespace nubo::player
