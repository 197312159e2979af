// A host window and a stand-in for the control's own child window, subclassed the way the attach
// does it, so tests can see which messages reach the control's previous procedure.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "container/cflash_container.h"
#include "platform/win32/user.h"

class SiteWindows {
 public:
  static constexpr LRESULT kPreviousAnswer = 0x1234;

  SiteWindows(int width, int height) {
    static const bool registered = [] {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof(windowClass);
      windowClass.lpfnWndProc = &SiteWindows::Previous;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = kClass;
      return RegisterClassExW(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    host = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    control = CreateWindowExW(0, kClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, host, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(host, nullptr);
    EXPECT_NE(control, nullptr);
    Seen().clear();
  }
  ~SiteWindows() {
    if (IsWindow(host)) DestroyWindow(host);
  }
  SiteWindows(const SiteWindows&) = delete;
  SiteWindows& operator=(const SiteWindows&) = delete;

  // What the attach does once the control's window is known.
  void Subclass(CFlashWnd1& site) {
    site.hostWindow = host;
    site.controlWindow = control;
    site.previousWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ContainerWindowProc)));
    SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&site));
    Seen().clear();
  }

  // The messages that reached the control's own procedure, in order.
  static std::vector<UINT>& Seen() {
    static std::vector<UINT> seen;
    return seen;
  }
  static bool Saw(UINT message) {
    for (UINT m : Seen()) {
      if (m == message) return true;
    }
    return false;
  }

  static LRESULT CALLBACK Previous(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Seen().push_back(message);
    if (message == WM_MOVE || message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK) {
      return kPreviousAnswer;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  static constexpr const char16_t* kClass = u"NuboTestControlWindow";
  HWND host = nullptr;
  HWND control = nullptr;
};
