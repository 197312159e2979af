// Modal dialog boxes and the push button.
//
// DialogBoxParamW builds the dialog from its template: a top-level "#32770" window owned by the
// given window, sized so that its client area is the template's size, and one child window per
// control. Dialog units become pixels with base units that follow the font size (6 x 13 pixels
// per 4 x 8 units at 8 points). The dialog procedure gets WM_INITDIALOG (wParam: the first
// control, lParam: the parameter), then the dialog is shown and a modal loop runs, with the owner
// disabled, until EndDialog; the loop turns Enter and Escape into IDOK and IDCANCEL, and a
// WM_QUIT ends it too (it is posted again for the outer loop, as on the platform).
// The dialog's font (the template's face and size) is made for the dialog, handed to every control
// with WM_SETFONT and deleted when the dialog is gone.
#include "platform/win32/resource_lookup.h"
#include "platform/win32/user_state.h"

namespace nubo::win32::user {
namespace {

struct BaseUnits {
  int x, y;
};

BaseUnits UnitsFor(const DialogTemplate& tmpl) {
  int points = tmpl.pointSize ? tmpl.pointSize : 8;
  return BaseUnits{(6 * points + 4) / 8, (13 * points + 4) / 8};
}

int PixelsX(int units, BaseUnits base) { return units * base.x / 4; }
int PixelsY(int units, BaseUnits base) { return units * base.y / 8; }

bool Ended(HWND dialog, INT_PTR* result) {
  Guard lock(StateLock());
  std::shared_ptr<Window> window = PeekWindow(dialog);
  if (!window) {
    *result = 0;
    return true;
  }
  *result = window->dialogResult;
  return window->dialogEnded;
}

bool IsWithin(HWND dialog, HWND window) {
  while (window != nullptr) {
    if (window == dialog) return true;
    Guard lock(StateLock());
    std::shared_ptr<Window> at = PeekWindow(window);
    window = (at && !at->TopLevel()) ? at->parent : nullptr;
  }
  return false;
}

// Enter and Escape in the dialog, as IsDialogMessage treats them.
bool HandleDialogKey(HWND dialog, const MSG& msg) {
  if (msg.message != WM_KEYDOWN || !IsWithin(dialog, msg.hwnd)) return false;
  int id = msg.wParam == VK_RETURN ? IDOK : msg.wParam == VK_ESCAPE ? IDCANCEL : 0;
  if (id == 0) return false;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  return true;
}

// The template's font at 96 dots per inch; none when the template names no font.
HFONT DialogFont(const DialogTemplate& tmpl) {
  if ((tmpl.style & DS_SETFONT) == 0 || tmpl.fontName.empty()) return nullptr;
  int points = tmpl.pointSize ? tmpl.pointSize : 8;
  return CreateFontW(-(points * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     tmpl.fontName.c_str());
}

HFONT FontOfDialog(HWND dialog) {
  Guard lock(StateLock());
  std::shared_ptr<Window> window = PeekWindow(dialog);
  return window ? window->font : nullptr;
}

HWND FirstTabStop(HWND dialog) {
  Guard lock(StateLock());
  std::shared_ptr<Window> window = PeekWindow(dialog);
  if (!window) return nullptr;
  for (HWND child : window->children) {
    std::shared_ptr<Window> kid = PeekWindow(child);
    if (kid && (kid->style & WS_TABSTOP) && (kid->style & WS_DISABLED) == 0) return child;
  }
  return nullptr;
}

HWND CreateDialogWindow(const DialogTemplate& tmpl, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM param) {
  BaseUnits base = UnitsFor(tmpl);
  DWORD style = tmpl.style & ~WS_VISIBLE;
  DWORD exStyle = tmpl.exStyle | ((tmpl.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  RECT rect{0, 0, PixelsX(tmpl.cx, base), PixelsY(tmpl.cy, base)};
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  POINT origin{0, 0};
  if (owner) ClientToScreen(owner, &origin);
  int x = origin.x + PixelsX(tmpl.x, base);
  int y = origin.y + PixelsY(tmpl.y, base);
  if (tmpl.style & DS_CENTER) {
    RECT around{};
    if (!owner || !GetWindowRect(owner, &around)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
    x = around.left + (around.right - around.left - width) / 2;
    y = around.top + (around.bottom - around.top - height) / 2;
  }
  HWND dialog = CreateWindowExW(exStyle, u"#32770", tmpl.caption.c_str(), style, x, y, width, height, owner, nullptr,
                                instance, nullptr);
  if (!dialog) return nullptr;
  {
    Guard lock(StateLock());
    if (std::shared_ptr<Window> window = PeekWindow(dialog)) window->dialog = true;
  }
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  HFONT font = DialogFont(tmpl);
  {
    Guard lock(StateLock());
    if (std::shared_ptr<Window> window = PeekWindow(dialog)) window->font = font;
  }
  HWND first = nullptr;
  for (const DialogItemTemplate& item : tmpl.items) {
    HWND control =
        CreateWindowExW(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                        PixelsX(item.x, base), PixelsY(item.y, base), PixelsX(item.cx, base), PixelsY(item.cy, base),
                        dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
    if (!control) {
      DWORD error = GetLastError();
      DestroyWindow(dialog);
      if (font) DeleteObject(font);
      SetLastError(error);
      return nullptr;
    }
    if (!first) first = control;
    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  // WM_INITDIALOG names the first tab stop; answering TRUE gives it the focus.
  HWND stop = FirstTabStop(dialog);
  if (!stop) stop = first;
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(stop), param) && stop && IsWindow(stop)) {
    SetFocus(stop);
  }
  if (IsWindow(dialog)) return dialog;
  if (font) DeleteObject(font);
  return nullptr;
}

INT_PTR RunModalLoop(HWND dialog) {
  INT_PTR result = 0;
  while (!Ended(dialog, &result)) {
    MSG msg;
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      Ended(dialog, &result);
      return result;
    }
    if (got == -1) return -1;
    if (HandleDialogKey(dialog, msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return result;
}

}  // namespace

LRESULT CALLBACK DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(window, DWLP_DLGPROC));
  if (proc) {
    INT_PTR handled = proc(window, message, wParam, lParam);
    if (message == WM_INITDIALOG) return handled;
    if (handled) return GetWindowLongPtrW(window, DWLP_MSGRESULT);
  }
  switch (message) {
    case WM_INITDIALOG:
      return FALSE;
    case WM_CLOSE:
      // A dialog is not destroyed by its close box: it is told to cancel.
      PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace nubo::win32::user

using namespace nubo::win32::user;

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc,
                               LPARAM initParam) {
  std::optional<nubo::win32::DialogTemplate> tmpl = FindDialogTemplate(instance, templateName);
  if (!tmpl) return -1;
  if (owner != nullptr && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  HWND dialog = CreateDialogWindow(*tmpl, instance, owner, dialogProc, initParam);
  if (!dialog) return -1;
  bool reenable = owner != nullptr && !EnableWindow(owner, FALSE);
  INT_PTR result = 0;
  if (!Ended(dialog, &result)) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
    result = RunModalLoop(dialog);
  }
  if (reenable) EnableWindow(owner, TRUE);
  HFONT font = FontOfDialog(dialog);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (font) DeleteObject(font);
  return result;
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  Guard lock(StateLock());
  std::shared_ptr<Window> window = LookupWindow(dialog);
  if (!window) return FALSE;
  if (!window->dialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  window->dialogEnded = true;
  window->dialogResult = result;
  // Wakes a modal loop that is waiting for a message (EndDialog from a timer or another thread).
  if (std::shared_ptr<ThreadQueue> queue = QueueOf(window->threadId)) {
    PostToQueue(*queue, dialog, WM_NULL, 0, 0);
  }
  return TRUE;
}
