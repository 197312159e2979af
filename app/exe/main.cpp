// The program's main(): hands the resource tables to the layer and registers the stand-in player
// control, as loading the module and installing the control would, and calls the entry point as
// the platform does.
#include "app/entry_point.h"
#include "app/resources.h"
#include "platform/player/player_control.h"
#include "platform/win32/display_backend.h"
#include "platform/win32/user.h"

int main() {
  if (!nubo::win32::display::StartFromEnvironment()) return 1;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterAppResources(instance);
  nubo::player::RegisterPlayerControlClass();
  WCHAR emptyCommandLine[1] = {0};
  return wWinMain(instance, nullptr, emptyCommandLine, SW_SHOWDEFAULT);
}
