/*
 * Creates the main movie's container and hands it its start-up parameters. The movie's calls enter
 * through CallRouter::Route, and the record travels along as user data for OnHostCall. The
 * record's window must exist first, because its client rectangle sizes the container.
 */
#include "app/main_container.h"

#include "app/window_commands.h"
#include "environment/adapter_table.h"
#include "environment/ansi_text.h"
#include "environment/os_name.h"
#include "platform/win32/text.h"
#include "platform/win32/user.h"
#include "router/call_router.h"

namespace {

// wsprintfW never writes more than 1024 characters.
constexpr int kFormatBuffer = 1025;

std::u16string FormatNumber(const WCHAR* format, int value) {
  WCHAR buffer[kFormatBuffer] = {};
  wsprintfW(buffer, format, value);
  return buffer;
}

std::u16string FormatText(const WCHAR* format, const std::u16string& value) {
  WCHAR buffer[kFormatBuffer] = {};
  wsprintfW(buffer, format, value.c_str());
  return buffer;
}

}  // namespace

IFlashContainer* CreateMainContainer(AppWindow& record) {
  return ConfigureMainContainer(record, CreateFlashContainer(&CallRouter::Route));
}

IFlashContainer* ConfigureMainContainer(AppWindow& record, IFlashContainer* container) {
  // A null container passes straight through and leaves the record without one; the geometry code
  // tests for that before moving it.
  if (container == nullptr) return nullptr;
  RECT client = {0, 0, 0, 0};
  GetClientRect(record.window, &client);
  container->CreateWindowed(record.window, client, WS_CHILD | WS_VISIBLE, true);
  container->SetHostCallback(&record, OnHostCall);
  container->LoadMovie(record.modulePath);
  // A client rectangle starts at 0,0, so with a right edge of 1920 this sends
  // applicationWidth=1920.
  container->SetFlashVars(FormatNumber(u"applicationWidth=%d", client.right - client.left));
  container->SetFlashVars(FormatNumber(u"applicationHeight=%d", client.bottom - client.top));
  container->SetFlashVars(FormatNumber(u"screenWidth=%d", GetSystemMetrics(SM_CXSCREEN)));
  container->SetFlashVars(FormatNumber(u"screenHeight=%d", GetSystemMetrics(SM_CYSCREEN)));
  // The first entry is read only when the table has one; further adapters are not reported.
  if (adapterCount > 0) {
    container->SetFlashVars(FormatText(u"macAddress=%s", AnsiToWide(adapterTable[0].macText)));
  }
  container->SetFlashVars(FormatText(u"os=%s", GetOsName()));
  return container;
}
