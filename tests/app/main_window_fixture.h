// A main window with its AppWindow record on a fresh headless desktop, the way start-up leaves
// them, with a container that records what the commands ask of it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/app_window.h"
#include "app/main_window.h"
#include "app/process_state.h"
#include "app/window_commands.h"
#include "platform/win32/desktop.h"
#include "platform/win32/user.h"
#include "tests/app/fake_container.h"

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    nubo::win32::desktop::Reset();
    windowClassName = u"NUBOCONTAINER";
    windowTitle = u"NuboContainer";
    updatePending = false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterMainWindowClass(instance);
    ASSERT_TRUE(CreateMainWindow(instance));
    appWindow = new AppWindow(u"Z:\\app\\flashModules\\Kestrel.swf");
    appWindow->container.reset(new FakeContainer(log));
    // The router keeps handing the callback this pointer, also after Close has freed the record.
    userData = appWindow;
  }

  void TearDown() override {
    delete appWindow;
    appWindow = nullptr;
    dragTimers.clear();
    nubo::win32::desktop::ClearCallingThread();
    mainWindow = nullptr;
    updatePending = false;
  }

  // A call from the movie, as the router hands it on.
  void Call(const std::u16string& name, std::vector<std::u16string> arguments = {}) {
    ExternalCall call{name, std::move(arguments), u""};
    EXPECT_TRUE(OnHostCall(userData, call));
    EXPECT_EQ(call.result, u"") << "the movie always receives the empty answer";
  }

  // Dispatches everything queued now; answers how many WM_QUIT came out of the queue.
  int Pump() {
    int quits = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        ++quits;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return quits;
  }

  nubo::win32::desktop::WindowInfo Window() {
    auto info = nubo::win32::desktop::Describe(mainWindow);
    EXPECT_TRUE(info.has_value());
    return info.value_or(nubo::win32::desktop::WindowInfo{});
  }

  void Place(const RECT& rect) {
    MoveWindow(mainWindow, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  }

  ContainerLog log;
  void* userData = nullptr;
};
