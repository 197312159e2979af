/*
 * Three arrays indexed by step hold the failure to answer, the call it starts at and the calls
 * counted so far, with one mutex over them all. Fail, FailFrom and Reset write them, while Check
 * reads them and advances the count. Arming a step again replaces its code and restarts its count.
 */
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
std::array<unsigned, static_cast<size_t>(Step::kCount)> gFrom{};   // 0 and 1: every call
std::array<unsigned, static_cast<size_t>(Step::kCount)> gCalls{};  // since the step was armed

HRESULT DefaultFailure(Step step) {
  switch (step) {
    case Step::QueryConnectionPointContainer:
      return E_NOINTERFACE;
    case Step::FindConnectionPoint:
      return CONNECT_E_NOCONNECTION;
    case Step::Advise:
      return CONNECT_E_CANNOTCONNECT;
    default:
      return E_FAIL;
  }
}

}  // namespace

void Fail(Step step, HRESULT hr) { FailFrom(step, 1, hr); }

void FailFrom(Step step, unsigned nth, HRESULT hr) {
  std::lock_guard<std::mutex> guard(gLock);
  const auto at = static_cast<size_t>(step);
  gArmed[at] = FAILED(hr) ? hr : DefaultFailure(step);
  gFrom[at] = nth;
  gCalls[at] = 0;
}

void Reset() {
  {
    // The lock ends with this block, so the class is registered without gLock held.
    std::lock_guard<std::mutex> guard(gLock);
    gArmed.fill(S_OK);
    gFrom.fill(0);
    gCalls.fill(0);
  }
  RegisterControlClass();
}

void UnregisterControlClass() { nubo::win32::UnregisterClassObject(ShockwaveFlashObjects::CLSID_ShockwaveFlash); }

void RegisterControlClass() { RegisterPlayerControlClass(); }

HRESULT Check(Step step) {
  std::lock_guard<std::mutex> guard(gLock);
  const auto at = static_cast<size_t>(step);
  // With nth at 3, calls 1 and 2 return S_OK and call 3 gets the failure; an unarmed step fails
  // the first test and is not counted.
  if (FAILED(gArmed[at]) && ++gCalls[at] < gFrom[at]) return S_OK;
  return gArmed[at];
}

}  // namespace nubo::player::faults
