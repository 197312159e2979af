// Shared by the window-manager tests: a window class whose procedure records every message it
// gets (and can be told to answer some itself), and a fixture that gives each test a default
// desktop and a clean thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <optional>
#include <vector>

#include "platform/win32/user.h"
#include "tests/platform/layer_seam.h"

namespace nubo::win32::testing {

struct Recorded {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<Recorded>& Log() {
  static std::vector<Recorded> log;
  return log;
}

// Answers a message instead of the default procedure when it returns a value.
using Answer = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
inline Answer& Answerer() {
  static Answer answer;
  return answer;
}

inline LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().push_back({window, message, wParam, lParam});
  if (Answerer()) {
    if (std::optional<LRESULT> answer = Answerer()(window, message, wParam, lParam)) return *answer;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

inline constexpr const char16_t* kTestClass = u"NuboTestWindow";

// The messages of one window, in arrival order, leaving out the given ones.
inline std::vector<UINT> MessagesOf(HWND window, std::vector<UINT> ignored = {}) {
  std::vector<UINT> out;
  for (const Recorded& r : Log()) {
    if (r.window != window) continue;
    if (std::find(ignored.begin(), ignored.end(), r.message) != ignored.end()) continue;
    out.push_back(r.message);
  }
  return out;
}

// The recorded entries of one message for one window.
inline std::vector<Recorded> EntriesOf(HWND window, UINT message) {
  std::vector<Recorded> out;
  for (const Recorded& r : Log()) {
    if (r.window == window && r.message == message) out.push_back(r);
  }
  return out;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nubo::test::ResetDesktop();
    Log().clear();
    Answerer() = nullptr;
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = RecordingProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = kTestClass;
    ASSERT_NE(RegisterClassExW(&cls), 0);
  }
  void TearDown() override {
    Answerer() = nullptr;
    nubo::test::ClearCallingThread();
    UnregisterClassW(kTestClass, GetModuleHandleW(nullptr));
    nubo::test::ResetDesktop();
  }

  HWND Create(DWORD style, int x, int y, int width, int height, HWND parent = nullptr, DWORD exStyle = 0,
              const char16_t* title = u"test") {
    return CreateWindowExW(exStyle, kTestClass, title, style, x, y, width, height, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }
};

inline RECT WindowRectOf(HWND window) {
  RECT r{-1, -1, -1, -1};
  GetWindowRect(window, &r);
  return r;
}

}  // namespace nubo::win32::testing

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
