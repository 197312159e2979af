// The system controls the dialogs use: "Static" (text, or an empty icon frame) and the push
// "Button". Both paint themselves in the platform's default colours with the font WM_SETFONT gave
// them (the dialog font; DEFAULT_GUI_FONT before that).
//
// A push button takes the focus and the capture on a left press, shows itself pressed while the
// cursor stays over it, and on the release over it sends WM_COMMAND (BN_CLICKED) to its parent;
// a release elsewhere clicks nothing. BM_CLICK clicks at once.
#include <set>

#include "platform/win32/user_state.h"

namespace nubo::win32::user {
namespace {

constexpr COLORREF kButtonFace = RGB(0xE1, 0xE1, 0xE1);
constexpr COLORREF kButtonBorder = RGB(0xAD, 0xAD, 0xAD);
constexpr COLORREF kDefaultBorder = RGB(0x00, 0x78, 0xD7);
constexpr COLORREF kPressedFace = RGB(0xCC, 0xE4, 0xF7);
constexpr COLORREF kPressedBorder = RGB(0x00, 0x54, 0x99);

// Holds the buttons now drawn pressed. Each access takes StateLock first. The set is allocated
// once and never freed, so it stays usable while static objects are torn down at exit.
std::set<HWND>& Pressed() {
  static auto* pressed = new std::set<HWND>;
  return *pressed;
}

// Null means either that the window is gone or that no font was set; PrepareText treats both alike
// and falls back to the stock GUI font.
HFONT FontOf(HWND window) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = PeekWindow(window);
  return target ? target->font : nullptr;
}

// Stores the handle as given, neither copying nor deleting it, so the sender must keep the font
// alive while the control uses it. The lock ends before InvalidateRect; the low word of lParam is
// the sender's redraw flag.
LRESULT SetFont(HWND window, WPARAM wParam, LPARAM lParam) {
  {
    Guard lock(StateLock());
    if (std::shared_ptr<Window> target = PeekWindow(window)) target->font = reinterpret_cast<HFONT>(wParam);
  }
  if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
  return 0;
}

// The extra character makes room for the terminator GetWindowTextW writes, and the second resize
// cuts it off again: "OK" has length 2, gets a buffer of 3 and ends up as 2.
std::u16string TextOf(HWND window) {
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Selects the control's font and text colours into a paint context.
void PrepareText(HDC dc, HWND window, int textColor) {
  HFONT font = FontOf(window);
  SelectObject(dc, font ? AsGdiObject(font) : GetStockObject(DEFAULT_GUI_FONT));
  // Keeps the face or background already filled visible behind the glyphs.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(textColor));
}

void PaintStatic(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  LONG style = static_cast<LONG>(GetWindowLongPtrW(window, GWL_STYLE));
  // The type is a number within the masked bits, not a set of flags, so it is compared for
  // equality. Types other than the three text ones get only the background.
  LONG type = style & SS_TYPEMASK;
  if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
    PrepareText(dc, window, COLOR_WINDOWTEXT);
    // Without DT_NOPREFIX, DrawTextW takes an ampersand as a mnemonic mark and underlines the next
    // character instead of showing it.
    UINT format = DT_WORDBREAK |
                  (type == SS_CENTER  ? DT_CENTER
                   : type == SS_RIGHT ? DT_RIGHT
                                      : DT_LEFT) |
                  ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    std::u16string text = TextOf(window);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
  }
  EndPaint(window, &paint);
}

void FillBand(HDC dc, LONG left, LONG top, LONG right, LONG bottom, HBRUSH brush) {
  RECT band{left, top, right, bottom};
  FillRect(dc, &band, brush);
}

void PaintButton(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  RECT client{};
  GetClientRect(window, &client);
  bool pressed = false;
  {
    // Held only for the lookup, so no drawing call runs under this lock.
    Guard lock(StateLock());
    pressed = Pressed().count(window) != 0;
  }
  bool isDefault = (GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  HBRUSH face = CreateSolidBrush(pressed ? kPressedFace : kButtonFace);
  // Pressed outranks default for the colour, but a pressed default button still keeps its
  // two-pixel border width.
  HBRUSH border = CreateSolidBrush(pressed ? kPressedBorder : isDefault ? kDefaultBorder : kButtonBorder);
  FillRect(dc, &client, face);
  LONG width = isDefault ? 2 : 1;
  // The bands overlap at the corners, which is harmless with one colour. FillRect leaves out the
  // right and bottom edges: a default button 23 high gets rows 0-1 and 21-22.
  FillBand(dc, client.left, client.top, client.right, client.top + width, border);
  FillBand(dc, client.left, client.bottom - width, client.right, client.bottom, border);
  FillBand(dc, client.left, client.top, client.left + width, client.bottom, border);
  FillBand(dc, client.right - width, client.top, client.right, client.bottom, border);
  DeleteObject(face);
  DeleteObject(border);
  PrepareText(dc, window, COLOR_BTNTEXT);
  std::u16string text = TextOf(window);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EndPaint(window, &paint);
}

// SendMessageW returns only after the parent has handled the click, and that handler may destroy
// the button. Callers therefore make this their last step.
void NotifyClicked(HWND button) {
  HWND parent = GetParent(button);
  if (parent)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// Under capture the cursor can be left of or above the window, so the coordinates must be read as
// signed. The right and bottom edges are outside: at width 75, x = 74 counts and 75 does not.
bool Over(HWND window, LPARAM lParam) {
  RECT client{};
  GetClientRect(window, &client);
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

void SetPressed(HWND window, bool pressed) {
  bool changed;
  {
    Guard lock(StateLock());
    // insert and erase both report whether the set changed, so mouse moves that stay on one side
    // of the edge cause no repaint.
    changed = pressed ? Pressed().insert(window).second : Pressed().erase(window) != 0;
  }
  if (changed) InvalidateRect(window, nullptr, FALSE);
}

}  // namespace

LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFONT:
      return SetFont(window, wParam, lParam);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FontOf(window));
    case WM_SETTEXT: {
      // The default procedure must store the new text before the repaint is requested.
      LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the background
    case WM_PAINT:
      PaintStatic(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BM_CLICK:
      NotifyClicked(window);
      return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair can arrive as a double-click message; handling it as a
    // press keeps fast clicking from losing every other click.
    case WM_LBUTTONDBLCLK:
      SetFocus(window);
      SetCapture(window);
      SetPressed(window, true);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == window) SetPressed(window, Over(window, lParam));
      return 0;
    case WM_LBUTTONUP: {
      // Read before ReleaseCapture, after which the answer would be lost. The capture is also
      // given up before the parent is told, so a handler that opens a dialog starts with the mouse
      // free.
      bool captured = GetCapture() == window;
      SetPressed(window, false);
      if (captured) ReleaseCapture();
      if (captured && Over(window, lParam)) NotifyClicked(window);
      return 0;
    }
    // Losing the capture cancels the press: the later release finds no capture and clicks nothing.
    case WM_CAPTURECHANGED:
      SetPressed(window, false);
      return 0;
    case WM_NCDESTROY: {
      Guard lock(StateLock());
      // A later window that gets the same handle value must not start out pressed. The break then
      // releases the lock before the default procedure runs.
      Pressed().erase(window);
      break;
    }
    case WM_SETFONT:
      return SetFont(window, wParam, lParam);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FontOf(window));
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintButton(window);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace nubo::win32::user
