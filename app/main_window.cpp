/*
 * Registers the window class, creates the popup and handles its messages. Both steps read
 * windowClassName, so the strings must be loaded first. CreateMainWindow publishes the handle in
 * mainWindow, which each AppWindow copies when it is made. Commands posted for the movie reach
 * ExecuteWindowCommand through the window procedure, and destroying the window posts the quit
 * message that ends the message loop.
 */
#include "app/main_window.h"

#include "app/process_state.h"
#include "app/resource_ids.h"
#include "app/window_commands.h"
#include "platform/win32/user.h"

void RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(WNDCLASSEXW);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_NUBOCONTAINER));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour index plus one stands in for a brush handle; CreateMainWindow later replaces
  // it with a black brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = windowClassName.c_str();
  windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(IDI_NUBOCONTAINER));
  RegisterClassExW(&windowClass);
}

bool CreateMainWindow(HINSTANCE instance) {
  // Kept for the About box, since a window procedure is not handed the instance.
  instanceHandle = instance;
  HWND window =
      CreateWindowExW(0, windowClassName.c_str(), windowTitle.c_str(), WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                      GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return false;
  SetClassLongPtrW(window, GCLP_HBRBACKGROUND, reinterpret_cast<ULONG_PTR>(CreateSolidBrush(RGB(0, 0, 0))));
  ShowWindow(window, SW_HIDE);
  UpdateWindow(window);
  mainWindow = window;
  return true;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDM_ABOUT:
          DialogBoxParamW(instanceHandle, MAKEINTRESOURCEW(IDD_ABOUTBOX), window, AboutDialogProc, 0);
          return 0;
        case IDM_EXIT:
          DestroyWindow(window);
          return 0;
        default:
          return DefWindowProcW(window, message, wParam, lParam);
      }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // The BeginPaint and EndPaint pair validates the update region; without it WM_PAINT would
      // keep coming back.
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SHOW_RESTART_TIPS:
      return 0;
    case WM_WINDOW_COMMAND:
      ExecuteWindowCommand(wParam, lParam);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // TRUE lets the system give the keyboard focus to the first suitable control.
      return TRUE;
    case WM_COMMAND:
      // IDCANCEL also arrives for Esc and for the caption's close button.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}
