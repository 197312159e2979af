// A script engine heap with a memory budget.
//
// A movie that runs out of memory gets the engine's RangeError (reported like any uncaught error)
// when its heap would pass the budget, instead of taking the process down with it. The engine calls
// the fatal handler only when it cannot go on at all (an error with no protected call to catch it);
// that handler says so on standard error and aborts.
// The heap also carries the clock of its running script (the engine's user data is the clock).
// Layer-internal.
#pragma once

#include <cstddef>
#include <memory>

#include <duktape.h>

#include "platform/player/engine/script_clock.h"

namespace nubo::player {

inline constexpr size_t kDefaultHeapBudget = size_t{512} << 20;

struct HeapDeleter {
  void operator()(duk_context* ctx) const;
};
using HeapPtr = std::unique_ptr<duk_context, HeapDeleter>;

// A new heap whose allocations stop at `budget` bytes and whose scripts may run `timeLimit` in one
// turn; `owner` is handed back by HeapOwner. None when even the empty heap does not fit.
HeapPtr CreateBudgetedHeap(size_t budget, std::chrono::milliseconds timeLimit, void* owner);

// The `owner` given at creation.
void* HeapOwner(duk_context* ctx);
ScriptClock& HeapClock(duk_context* ctx);

}  // namespace nubo::player
