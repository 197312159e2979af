// Start-up, in order: paths, title and class name, window class, adapters, COM, a DirectDraw
// object, the hidden main window, accelerators and display devices, the AppWindow record and the
// main movie's container, show, message loop; then COM down and the update step when pending.
#include "app/entry_point.h"

#include <utility>

#include "app/app_paths.h"
#include "app/app_window.h"
#include "app/main_container.h"
#include "app/main_window.h"
#include "app/message_loop.h"
#include "app/process_state.h"
#include "app/resource_ids.h"
#include "environment/adapter_table.h"
#include "filestream/file_stream_service.h"
#include "platform/win32/com.h"
#include "platform/win32/ddraw.h"
#include "platform/win32/files.h"
#include "platform/win32/holders.h"
#include "platform/win32/user.h"
#include "services/update_script.h"

namespace {

std::u16string LoadStringResource(HINSTANCE instance, UINT id) {
  WCHAR buffer[100] = {};
  LoadStringW(instance, id, buffer, 100);
  return buffer;
}

// Created at start-up and kept to process exit; nothing reads it. Its holder is never destroyed,
// so the object stays reachable (kept, not lost) and is not released at exit; only a later
// start-up in the same process, as tests make, lets the earlier one go.
nubo::win32::com_ptr<IDirectDraw4>& StartupDirectDraw() {
  static auto* held = new nubo::win32::com_ptr<IDirectDraw4>();
  return *held;
}

void InitializeDirectDraw() {
  nubo::win32::com_ptr<IDirectDraw4> directDraw;
  const HRESULT hr = CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_ALL, IID_IDirectDraw4, directDraw.put_void());
  if (FAILED(hr)) directDraw.release();  // a failed call hands out no reference, whatever it left
  if (directDraw) directDraw->Initialize(nullptr);
  StartupDirectDraw() = std::move(directDraw);
}

void EnumerateDisplays() {
  for (DWORD n = 0; n < 10; ++n) {
    DISPLAY_DEVICEW device = {};
    device.cb = sizeof(DISPLAY_DEVICEW);
    EnumDisplayDevicesW(nullptr, n, &device, EDD_GET_DEVICE_INTERFACE_NAME);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
  WCHAR modulePath[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, modulePath, MAX_PATH);
  SetProcessPaths(modulePath);
  finishAcceptedFileWork = &FileStreamService::FinishAllAcceptedWork;

  windowTitle = LoadStringResource(instance, IDS_APP_TITLE);
  windowClassName = LoadStringResource(instance, IDC_NUBOCONTAINER);
  RegisterMainWindowClass(instance);
  LoadAdapterTable();

  if (FAILED(CoInitialize(nullptr))) return 0;
  InitializeDirectDraw();
  if (!CreateMainWindow(instance)) return 0;

  HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDC_NUBOCONTAINER));
  EnumerateDisplays();

  appWindow = new AppWindow(MainModulePath());
  appWindow->container.reset(CreateMainContainer(*appWindow));
  ShowWindow(mainWindow, showCommand);

  int exitCode = RunMessageLoop(accelerators);
  CoUninitialize();
  if (UpdateIsPending()) WriteAndRunUpdateScript();
  return exitCode;
}
