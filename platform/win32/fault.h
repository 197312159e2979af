// Test-only fault injection: makes the n-th call of a chosen kind fail, or come up short, so tests
// can drive the shell's failure paths (disk full, a thread that cannot start, a notice that cannot
// be posted). Nothing is armed unless a test arms it; an armed fault fires once.
#pragma once

#include "platform/win32/base.h"

namespace nubo::win32::fault {

enum class Call {
  CreateFile,
  WriteFile,
  CreateDirectory,
  ReadUrlCacheEntryStream,
  PostThreadMessage,
  BeginThread,
  CreateEvent,
  MoveFile,
  PostMessage,     // to a window
  SysAllocString,  // SysAllocStringLen and the calls built on it: out of memory
  kCount
};

enum class Effect {
  Fail,   // the call fails with the given error and does nothing
  Short,  // the call does part of its work (WriteFile: half the bytes, at least one) and succeeds
};

// The nth (1-based) call of this kind from now on gets the effect; error is the last error a
// failing call leaves (e.g. ERROR_DISK_FULL).
void Arm(Call call, unsigned nth, Effect effect, DWORD error = ERROR_NOT_ENOUGH_MEMORY);

// Every call of this kind from the nth on fails (a disk that stays full).
void ArmFromNth(Call call, unsigned nth, DWORD error);

// From the nth call on, shortCalls calls (at least one) come up short one after another, and every
// later one fails with error: a disk that fills up part-way through a write.
void ArmShortThenFail(Call call, unsigned nth, unsigned shortCalls, DWORD error);

void Reset();

// Used inside the layer at the top of each listed call: the effect to apply now, if any.
struct Hit {
  bool fire = false;
  Effect effect = Effect::Fail;
  DWORD error = 0;
};
Hit Check(Call call);

}  // namespace nubo::win32::fault
