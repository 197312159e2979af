/*
 * Checks the desktop that the layer presents: screen metrics, work area, cursor, display device
 * and window lists. The tests change its state through the desktop functions or the NUBO_DESKTOP
 * variable and mostly read it back through Win32 calls. That state outlives a single call, and
 * desktop::Reset rebuilds it from the variable, or from the defaults when the variable is unset or
 * invalid. A test that sets the variable must therefore unset it and reset again before it ends.
 */
#include <cstdlib>

#include "tests/platform/window_test_support.h"

namespace nubo::win32::testing {
namespace {

using Desktop = WindowTest;

RECT WorkArea() {
  // Filled with -1 so that a call which reports success without writing the rectangle is noticed.
  RECT area{-1, -1, -1, -1};
  EXPECT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
  return area;
}

TEST_F(Desktop, DefaultsAreAFullHdScreenWithABandAtTheBottom) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  // The band takes 40 rows from the bottom: 1080 - 40 = 1040.
  EXPECT_EQ(WorkArea(), (RECT{0, 0, 1920, 1040}));
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
  EXPECT_EQ(GetSystemMetrics(SM_SERVERR2), 0);
  EXPECT_EQ(GetSystemMetrics(12345), 0) << "an unknown metric answers 0";
}

TEST_F(Desktop, TheScreenSettingParsesSizesAndWorkAreas) {
  // Without a work area the 40-row band applies, so 720 gives a bottom edge of 680. The four
  // numbers are edges, not sizes: a right edge of 1300 lies outside a width of 1280, and equal
  // left and right edges of 10 leave nothing. Trailing text, even a space, spoils the whole
  // setting.
  struct Row {
    const char* text;
    bool valid;
    SIZE size;
    RECT workArea;
  } rows[] = {
      {"1280x720", true, {1280, 720}, {0, 0, 1280, 680}},
      {"1280x720,workarea=0,0,1280,680", true, {1280, 720}, {0, 0, 1280, 680}},
      {"800X600,workarea=100,0,800,600", true, {800, 600}, {100, 0, 800, 600}},
      {"", false, {}, {}},
      {"1280", false, {}, {}},
      {"x720", false, {}, {}},
      {"0x720", false, {}, {}},
      {"-5x720", false, {}, {}},
      {"1280x720,", false, {}, {}},
      {"1280x720,workarea=0,0,1280", false, {}, {}},
      {"1280x720,workarea=0,0,1300,700", false, {}, {}},  // outside the screen
      {"1280x720,workarea=10,10,10,700", false, {}, {}},  // empty
      {"1280x720,workarea=0,0,1280,680,5", false, {}, {}},
      {"1280x720 ", false, {}, {}},
  };
  for (const Row& row : rows) {
    std::optional<desktop::Screen> screen = desktop::ParseScreenSetting(row.text);
    ASSERT_EQ(screen.has_value(), row.valid) << "'" << row.text << "'";
    // Invalid rows are finished here, and past this point the optional holds a value.
    if (!screen) continue;
    EXPECT_EQ(screen->size.cx, row.size.cx) << row.text;
    EXPECT_EQ(screen->size.cy, row.size.cy) << row.text;
    EXPECT_EQ(screen->workArea, row.workArea) << row.text;
  }
}

TEST_F(Desktop, TheEnvironmentSettingGivesTheScreenAndAnInvalidOneIsIgnored) {
  setenv("NUBO_DESKTOP", "1280x720,workarea=0,40,1280,720", 1);
  // The variable takes effect at the reset, not when it is set.
  desktop::Reset();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 720);
  EXPECT_EQ(WorkArea(), (RECT{0, 40, 1280, 720}));
  POINT cursor;
  GetCursorPos(&cursor);
  // The reset puts the cursor in the middle of the screen: 1280 / 2 and 720 / 2.
  EXPECT_EQ(cursor.x, 640);
  EXPECT_EQ(cursor.y, 360);
  setenv("NUBO_DESKTOP", "huge", 1);
  desktop::Reset();
  // An invalid setting falls back to the default width, not to the 1280 that was in force before.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  unsetenv("NUBO_DESKTOP");
  desktop::Reset();
}

TEST_F(Desktop, TestsSetEveryPartOfTheState) {
  desktop::SetScreenSize(1024, 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  // The work area follows the new size, again less the band: 768 - 40 = 728.
  EXPECT_EQ(WorkArea(), (RECT{0, 0, 1024, 728}));
  desktop::SetWorkArea(RECT{50, 0, 1024, 768});
  EXPECT_EQ(WorkArea(), (RECT{50, 0, 1024, 768}));
  desktop::SetButtonsSwapped(true);
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);
  desktop::SetServerR2(true);
  EXPECT_EQ(GetSystemMetrics(SM_SERVERR2), 1);
  desktop::SetCursorPosition(3, 4);
  POINT cursor;
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 3);
  EXPECT_EQ(cursor.y, 4);
  desktop::Reset();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
}

TEST_F(Desktop, SystemParametersAnswerOnlyTheWorkArea) {
  RECT area;
  SetLastError(0);
  EXPECT_FALSE(SystemParametersInfoW(0x1234, 0, &area, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SPI_VALUE);
  SetLastError(0);
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETWORKAREA, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOACCESS);
}

TEST_F(Desktop, OneDisplayDeviceIsEnumerated) {
  // 4 + 64 + 256 + 4 + 256 + 256 bytes. The sum holds only with two-byte characters, and callers
  // pass this size in cb.
  EXPECT_EQ(sizeof(DISPLAY_DEVICEW), 840u);
  int found = 0;
  // Goes on past the first failure, so a second device at a higher index would be counted too.
  for (DWORD n = 0; n < 10; ++n) {
    DISPLAY_DEVICEW device{};
    device.cb = sizeof(device);
    if (EnumDisplayDevicesW(nullptr, n, &device, EDD_GET_DEVICE_INTERFACE_NAME)) {
      ++found;
      EXPECT_EQ(n, 0u);
      EXPECT_EQ(std::u16string(device.DeviceName), u"\\\\.\\DISPLAY1");
      EXPECT_NE(device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE, 0u);
      EXPECT_EQ(device.cb, sizeof(device));
    }
  }
  EXPECT_EQ(found, 1);
  DISPLAY_DEVICEW monitor{};
  monitor.cb = sizeof(monitor);
  // With a device name instead of null, the call lists the monitors on that device.
  EXPECT_TRUE(EnumDisplayDevicesW(u"\\\\.\\DISPLAY1", 0, &monitor, 0));
  DISPLAY_DEVICEW tooSmall{};
  tooSmall.cb = 100;
  SetLastError(0);
  EXPECT_FALSE(EnumDisplayDevicesW(nullptr, 0, &tooSmall, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Desktop, TopLevelWindowsAreDescribedFrontToBack) {
  HWND back = Create(WS_POPUP, 5, 6, 70, 80, nullptr, 0, u"back");
  HWND front = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, WS_EX_TOPMOST, u"front");
  HWND child = Create(WS_CHILD | WS_VISIBLE, 1, 2, 3, 4, front);
  std::vector<desktop::WindowInfo> all = desktop::TopLevelWindows();
  // The child is left out. The front window comes first although it was created last.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].handle, front);
  EXPECT_TRUE(all[0].topmost);
  EXPECT_TRUE(all[0].visible);
  EXPECT_EQ(all[0].className, kTestClass);
  EXPECT_EQ(all[1].handle, back);
  EXPECT_EQ(all[1].title, u"back");
  // The rectangle holds edges: 5 + 70 = 75 and 6 + 80 = 86.
  EXPECT_EQ(all[1].rect, (RECT{5, 6, 75, 86}));
  EXPECT_FALSE(all[1].visible);
  std::vector<desktop::WindowInfo> kids = desktop::ChildWindows(front);
  ASSERT_EQ(kids.size(), 1u);
  EXPECT_EQ(kids[0].handle, child);
  EXPECT_EQ(kids[0].parent, front);
  EXPECT_EQ(desktop::FindTopLevel(u"nubotestwindow"), front);
  desktop::ClearCallingThread();
  EXPECT_TRUE(desktop::TopLevelWindows().empty());
  // The old handle no longer describes anything once the thread's windows are gone.
  EXPECT_FALSE(desktop::Describe(back).has_value());
}

}  // namespace
}  // namespace nubo::win32::testing
