#include "platform/player/control_faults.h"

#include <array>
#include <mutex>

#include "platform/player/player_control.h"
#include "platform/player/shockwave_flash.h"
#include "platform/win32/com.h"

namespace nubo::player::faults {
namespace {

std::mutex gLock;
std::array<HRESULT, static_cast<size_t>(Step::kCount)> gArmed{};

HRESULT DefaultFailure(Step step) {
  switch (step) {
    case Step::QueryConnectionPointContainer: return E_NOINTERFACE;
    case Step::FindConnectionPoint: return CONNECT_E_NOCONNECTION;
    case Step::Advise: return CONNECT_E_CANNOTCONNECT;
    default: return E_FAIL;
  }
}

}  // namespace

void Fail(Step step, HRESULT hr) {
  std::lock_guard<std::mutex> guard(gLock);
  gArmed[static_cast<size_t>(step)] = FAILED(hr) ? hr : DefaultFailure(step);
}

void Reset() {
  {
    std::lock_guard<std::mutex> guard(gLock);
    gArmed.fill(S_OK);
  }
  RegisterControlClass();
}

void UnregisterControlClass() { nubo::win32::UnregisterClassObject(ShockwaveFlashObjects::CLSID_ShockwaveFlash); }

void RegisterControlClass() { RegisterPlayerControlClass(); }

HRESULT Check(Step step) {
  std::lock_guard<std::mutex> guard(gLock);
  return gArmed[static_cast<size_t>(step)];
}

}  // namespace nubo::player::faults
