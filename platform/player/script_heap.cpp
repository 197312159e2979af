#include "platform/player/script_heap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nubo::player {
namespace {

// Each block carries its size in front, so frees and reallocs keep the count exact; the header is
// as wide as the strictest alignment so the engine's blocks stay aligned.
constexpr size_t kHeader = alignof(std::max_align_t);

// The engine's user data is the ScriptClock face, which its timeout hook reads.
struct Budget : ScriptClock {
  Budget(size_t bytes, std::chrono::milliseconds timeLimit, void* heapOwner)
      : ScriptClock(timeLimit), limit(bytes), owner(heapOwner) {}
  size_t used = 0;
  size_t limit;
  void* owner;
};

Budget* FromUserData(void* udata) { return static_cast<Budget*>(static_cast<ScriptClock*>(udata)); }

size_t BlockSize(void* user) {
  size_t size;
  std::memcpy(&size, static_cast<char*>(user) - kHeader, sizeof size);
  return size;
}

void* Allocate(void* udata, duk_size_t size) {
  Budget* budget = FromUserData(udata);
  if (size == 0) return nullptr;
  if (size > budget->limit - budget->used) return nullptr;
  auto* raw = static_cast<char*>(std::malloc(kHeader + size));
  if (!raw) return nullptr;
  std::memcpy(raw, &size, sizeof size);
  budget->used += size;
  return raw + kHeader;
}

void Free(void* udata, void* user) {
  if (!user) return;
  Budget* budget = FromUserData(udata);
  budget->used -= BlockSize(user);
  std::free(static_cast<char*>(user) - kHeader);
}

void* Reallocate(void* udata, void* user, duk_size_t size) {
  if (!user) return Allocate(udata, size);
  if (size == 0) {
    Free(udata, user);
    return nullptr;
  }
  Budget* budget = FromUserData(udata);
  const size_t old = BlockSize(user);
  if (size > old && size - old > budget->limit - budget->used) return nullptr;
  auto* raw = static_cast<char*>(std::realloc(static_cast<char*>(user) - kHeader, kHeader + size));
  if (!raw) return nullptr;  // the old block stays valid, as the engine expects
  std::memcpy(raw, &size, sizeof size);
  budget->used = budget->used - old + size;
  return raw + kHeader;
}

void Fatal(void*, const char* message) {
  std::fprintf(stderr, "movie fatal error: %s\n", message ? message : "(no message)");
  std::fflush(stderr);
  std::abort();
}

Budget* BudgetOf(duk_context* ctx) {
  duk_memory_functions functions;
  duk_get_memory_functions(ctx, &functions);
  return FromUserData(functions.udata);
}

}  // namespace

void HeapDeleter::operator()(duk_context* ctx) const {
  Budget* budget = BudgetOf(ctx);
  {
    // The movie's finalizers run now, and are held to the limit like any script.
    ScriptTurn last(*budget);
    duk_destroy_heap(ctx);
  }
  delete budget;
}

HeapPtr CreateBudgetedHeap(size_t budget, std::chrono::milliseconds timeLimit, void* owner) {
  auto* state = new Budget(budget, timeLimit, owner);
  duk_context* ctx = duk_create_heap(Allocate, Reallocate, Free, static_cast<ScriptClock*>(state), Fatal);
  if (!ctx) {
    delete state;
    return nullptr;
  }
  return HeapPtr(ctx);
}

void* HeapOwner(duk_context* ctx) { return BudgetOf(ctx)->owner; }

ScriptClock& HeapClock(duk_context* ctx) { return *BudgetOf(ctx); }

}  // namespace nubo::player
