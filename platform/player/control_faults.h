// Test switches that make the stand-in control refuse a step, so tests can drive the shell's
// failure paths. Nothing is armed unless a test arms it; an armed step keeps failing until Reset.
//
//   faults::Fail(faults::Step::PutWMode, E_ACCESSDENIED);  // every put_WMode now answers that
//   faults::Fail(faults::Step::FindConnectionPoint);       // no connection point for the events
//   faults::UnregisterControlClass();                       // OleCreate answers REGDB_E_CLASSNOTREG
//   faults::Reset();                                        // all clear, class registered again
//
// Process-wide, like the class registry; a fixture resets it in its set-up and tear-down.
#pragma once

#include "platform/win32/base.h"

namespace nubo::player::faults {

enum class Step {
  QueryConnectionPointContainer,  // QueryInterface(IID_IConnectionPointContainer) answers E_NOINTERFACE
  FindConnectionPoint,            // FindConnectionPoint answers the error (default CONNECT_E_NOCONNECTION)
  Advise,                         // IConnectionPoint::Advise answers the error
  Activate,                       // DoVerb's in-place activation answers the error before asking the site
  FlashVersion,
  PutWMode,
  PutScale,
  PutBackgroundColor,
  PutEmbedMovie,
  PutFlashVars,
  LoadMovie,
  CallFunction,
  SetReturnValue,
  kCount
};

// Every call of the step fails with hr from now on. A success code (the default) picks the step's
// usual refusal: E_NOINTERFACE, CONNECT_E_NOCONNECTION, CONNECT_E_CANNOTCONNECT, else E_FAIL.
void Fail(Step step, HRESULT hr = S_OK);
// The same from the step's nth call on (counted from now), the earlier ones going through.
void FailFrom(Step step, unsigned nth, HRESULT hr = S_OK);

// Clears every armed step and registers the control class again.
void Reset();

// Takes the control's class out of the COM registry, or puts it back.
void UnregisterControlClass();
void RegisterControlClass();

// Used inside the control at the top of each listed step: S_OK, or the failure to answer.
HRESULT Check(Step step);

}  // namespace nubo::player::faults
