// Desktop state and what the platform answers from it: system metrics, the work area, the
// display devices. The state starts from the defaults and NUBO_DESKTOP (see desktop.h).
#include "platform/win32/desktop.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/win32/user_state.h"

namespace nubo::win32::user {
namespace {

constexpr int kDefaultWidth = 1920;
constexpr int kDefaultHeight = 1080;
constexpr int kTaskbarBand = 40;

// Takes the taskbar band off the bottom: 1080 rows leave 1040. A screen lower than the band gets
// an empty area, not a negative bottom.
RECT DefaultWorkArea(SIZE screen) { return RECT{0, 0, screen.cx, std::max<LONG>(screen.cy - kTaskbarBand, 0)}; }

// Overwrites the whole state, keys and button swap included. A setting that does not parse is
// ignored without a message and the defaults stand.
void ApplyDefaults(DesktopState& desk) {
  desk = DesktopState{};
  desk.screen = SIZE{kDefaultWidth, kDefaultHeight};
  desk.workArea = DefaultWorkArea(desk.screen);
  if (const char* setting = std::getenv("NUBO_DESKTOP")) {
    if (auto screen = desktop::ParseScreenSetting(setting)) {
      desk.screen = screen->size;
      desk.workArea = screen->workArea;
    }
  }
  // Done last so that the cursor is centred on the screen finally chosen: 960, 540 for the default
  // size.
  desk.cursor = POINT{desk.screen.cx / 2, desk.screen.cy / 2};
}

// Takes a decimal number off the front of text: "1920x1080" gives 1920 and leaves "x1080". On
// failure, which includes overflow, text is unchanged. A minus sign is accepted, so callers must
// check the range; a plus sign or a leading space is not.
bool ReadInt(std::string_view& text, long& value) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr == begin) return false;
  text.remove_prefix(static_cast<size_t>(ptr - begin));
  return true;
}

// Consumes the character only on a match, which lets the parser try 'x' and then 'X' at the same
// place.
bool Expect(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// Capacity counts the terminator and must be at least 1. Longer text is cut: a capacity of 32
// keeps 31 characters.
void CopyString(WCHAR* out, size_t capacity, const char16_t* text) {
  size_t i = 0;
  for (; text[i] != 0 && i + 1 < capacity; ++i) out[i] = text[i];
  out[i] = 0;
}

}  // namespace

// Built on first use and never freed. It does no locking itself; callers hold StateLock while they
// use the reference.
DesktopState& Desktop() {
  static DesktopState* desk = [] {
    auto* state = new DesktopState;
    ApplyDefaults(*state);
    return state;
  }();
  return *desk;
}

// Reads NUBO_DESKTOP again each time. The caller must hold StateLock, as Reset does.
void ResetDesktopState() { ApplyDefaults(Desktop()); }

}  // namespace nubo::win32::user

namespace nubo::win32::desktop {

using namespace nubo::win32::user;

// Accepts "WxH", optionally followed by ",workarea=left,top,right,bottom", and rejects anything
// else as a whole. "1280x720" gives a work area of 0, 0, 1280, 680.
std::optional<Screen> ParseScreenSetting(std::string_view text) {
  long width = 0, height = 0;
  if (!ReadInt(text, width) || !(Expect(text, 'x') || Expect(text, 'X')) || !ReadInt(text, height)) {
    return std::nullopt;
  }
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return std::nullopt;
  Screen screen;
  screen.size = SIZE{static_cast<LONG>(width), static_cast<LONG>(height)};
  screen.workArea = DefaultWorkArea(screen.size);
  if (text.empty()) return screen;
  constexpr std::string_view kWorkArea = ",workarea=";
  // substr stops at the end of the text, so a short tail simply compares unequal.
  if (text.substr(0, kWorkArea.size()) != kWorkArea) return std::nullopt;
  text.remove_prefix(kWorkArea.size());
  long v[4];
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && !Expect(text, ',')) return std::nullopt;
    if (!ReadInt(text, v[i])) return std::nullopt;
  }
  if (!text.empty()) return std::nullopt;
  // The area must lie on the screen and not be empty: for 800x600, "0,0,800,560" passes, while a
  // right edge of 801 or equal left and right edges fail.
  if (v[0] < 0 || v[1] < 0 || v[2] > width || v[3] > height || v[0] >= v[2] || v[1] >= v[3]) {
    return std::nullopt;
  }
  screen.workArea =
      RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]), static_cast<LONG>(v[3])};
  return screen;
}

void Reset() {
  {
    Guard lock(StateLock());
    ResetDesktopState();
  }
  ResetWindowTrace();
}

// What EnumDisplayDevicesW names: the headless adapter unless a display backend says otherwise.
std::mutex& NamesLock() {
  // Guards both names, apart from StateLock. Readers hold it while they copy, because
  // SetDisplayNames may replace the string under them.
  static std::mutex lock;
  return lock;
}
std::u16string& AdapterName() {
  static auto* name = new std::u16string(u"Headless Display Adapter");
  return *name;
}
std::u16string& MonitorName() {
  static auto* name = new std::u16string(u"Headless Monitor");
  return *name;
}

void SetDisplayNames(const std::u16string& adapter, const std::u16string& monitor) {
  std::lock_guard<std::mutex> guard(NamesLock());
  AdapterName() = adapter;
  MonitorName() = monitor;
}

void SetScreenSize(int width, int height) {
  Guard lock(StateLock());
  DesktopState& desk = Desktop();
  desk.screen = SIZE{std::max(width, 1), std::max(height, 1)};
  // Replaces any work area set earlier, so SetWorkArea has to come after this call.
  desk.workArea = DefaultWorkArea(desk.screen);
}

void SetWorkArea(const RECT& area) {
  Guard lock(StateLock());
  Desktop().workArea = area;
}

void SetCursorPosition(int x, int y) { ::SetCursorPos(x, y); }

void SetMouseButton(MouseButton button, bool down) {
  // Mouse buttons live in the same table as keys; SetKeyDown takes the lock itself.
  int key = button == MouseButton::Left ? VK_LBUTTON : button == MouseButton::Right ? VK_RBUTTON : VK_MBUTTON;
  SetKeyDown(key, down);
}

void SetButtonsSwapped(bool swapped) {
  Guard lock(StateLock());
  Desktop().swapped = swapped;
}

void SetKeyDown(int virtualKey, bool down) {
  if (virtualKey < 0 || virtualKey > 255) return;
  Guard lock(StateLock());
  DesktopState& desk = Desktop();
  // Must come before keyDown is overwritten, since it looks for the change from up to down.
  // Repeated down calls do not mark the key again, and a release leaves the mark in place.
  if (down && !desk.keyDown[virtualKey]) desk.pressedSinceQuery[virtualKey] = true;
  desk.keyDown[virtualKey] = down;
  PublishKeyState();
}

void SetServerR2(bool serverR2) {
  Guard lock(StateLock());
  Desktop().serverR2 = serverR2;
}

}  // namespace nubo::win32::desktop

using namespace nubo::win32::user;

int WINAPI GetSystemMetrics(int index) {
  Guard lock(StateLock());
  const DesktopState& desk = Desktop();
  Frame sizing = NonClientFrame(WS_THICKFRAME, 0);
  Frame dialog = NonClientFrame(WS_DLGFRAME, 0);
  Frame caption = NonClientFrame(WS_CAPTION, 0);
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
      return desk.screen.cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
      return desk.screen.cy;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
      return 0;
    case SM_CXFULLSCREEN:
      return desk.workArea.right - desk.workArea.left;
    case SM_CYFULLSCREEN:
      // The height is that of a maximised window's client area, so the caption comes off too. The
      // frame's left inset is border alone; subtracting it from the top inset leaves the caption
      // height.
      return desk.workArea.bottom - desk.workArea.top - (caption.top - caption.left);
    case SM_CYCAPTION:
      return caption.top - caption.left;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return dialog.left;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return sizing.left;
    case SM_CXPADDEDBORDER:
      return 0;  // counted in SM_CXFRAME
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_MOUSEPRESENT:
    case SM_CMONITORS:
      return 1;
    case SM_CMOUSEBUTTONS:
      return 3;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_SWAPBUTTON:
      return desk.swapped ? 1 : 0;
    case SM_SERVERR2:
      return desk.serverR2 ? 1 : 0;
    default:
      // An unknown index reads as 0 and sets no error, so callers cannot tell it from a real zero.
      return 0;
  }
}

BOOL WINAPI SystemParametersInfoW(UINT action, UINT, LPVOID pvParam, UINT) {
  if (action != SPI_GETWORKAREA) {
    SetLastError(ERROR_INVALID_SPI_VALUE);
    return FALSE;
  }
  if (pvParam == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  Guard lock(StateLock());
  *static_cast<RECT*>(pvParam) = Desktop().workArea;
  return TRUE;
}

// One display adapter with one monitor.
BOOL WINAPI EnumDisplayDevicesW(LPCWSTR device, DWORD index, PDISPLAY_DEVICEW displayDevice, DWORD flags) {
  // The caller must fill in cb beforehand; a larger value is accepted.
  if (displayDevice == nullptr || displayDevice->cb < sizeof(DISPLAY_DEVICEW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Ends the usual loop that counts the index up until the call answers FALSE.
  if (index != 0) return FALSE;
  static const char16_t kAdapter[] = u"\\\\.\\DISPLAY1";
  DISPLAY_DEVICEW& out = *displayDevice;
  // Clearing the structure would wipe the caller's cb, so it is saved here and put back.
  DWORD size = out.cb;
  out = DISPLAY_DEVICEW{};
  out.cb = size;
  // A null device asks for adapters; a name asks for the monitors on that adapter.
  if (device == nullptr) {
    CopyString(out.DeviceName, 32, kAdapter);
    std::lock_guard<std::mutex> guard(nubo::win32::desktop::NamesLock());
    CopyString(out.DeviceString, 128, nubo::win32::desktop::AdapterName().c_str());
    out.StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
    CopyString(out.DeviceID, 128, u"NUBO\\HEADLESS_DISPLAY");
    CopyString(out.DeviceKey, 128, u"\\Registry\\Machine\\System\\CurrentControlSet\\Video\\Headless\\0000");
    return TRUE;
  }
  // The match is exact, including case; the DeviceName from the adapter call fits.
  if (std::u16string_view(device) != kAdapter) return FALSE;
  CopyString(out.DeviceName, 32, u"\\\\.\\DISPLAY1\\Monitor0");
  {
    std::lock_guard<std::mutex> guard(nubo::win32::desktop::NamesLock());
    CopyString(out.DeviceString, 128, nubo::win32::desktop::MonitorName().c_str());
  }
  out.StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
  // The flag selects the device interface form of the id; the adapter branch ignores it.
  CopyString(out.DeviceID, 128,
             (flags & EDD_GET_DEVICE_INTERFACE_NAME) ? u"\\\\?\\DISPLAY#NUBO0000#0" : u"MONITOR\\NUBO0000\\0000");
  CopyString(out.DeviceKey, 128, u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Class\\Monitor\\0000");
  return TRUE;
}
