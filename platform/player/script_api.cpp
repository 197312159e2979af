/*
 * Gives a movie's script its global functions and objects, and keeps what they need between calls
 * in Duktape's global stash. InstallMovieApi has to run first, since it creates the stash entries
 * that the other functions look up. Script calls land in the native functions, which check and
 * convert arguments on the value stack and pass the work to the context's ScriptRuntime. Published
 * callbacks and timer records stay in the stash until PushPublished or PushTimerCall puts them
 * back on the stack, ready to be called.
 */
#include "platform/player/script_api.h"

#include <cmath>

#include "platform/player/script_runtime.h"
#include "platform/player/script_stage.h"

namespace nubo::player {
namespace {

constexpr char kCallbacks[] = "callbacks";
constexpr char kTimers[] = "timers";
constexpr char kParameters[] = "parameters";
constexpr char kString[] = "String";

// The longest delay a thread timer takes.
constexpr double kLongestDelay = 0x7FFFFFFF;

// Errors made without a C source position carry the line of the movie code that called.
[[noreturn]] void Throw(duk_context* ctx, duk_errcode_t code, const char* message) {
  duk_error_raw(ctx, code, nullptr, 0, "%s", message);
  __builtin_unreachable();  // the engine unwinds; its header does not say so to C++
}

// Leaves just the stashed value on the stack. Script code cannot reach the global stash, so a
// movie cannot replace these tables.
void PushStashed(duk_context* ctx, const char* key) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, key);
  duk_remove(ctx, -2);
}

duk_ret_t ExternalInterfaceCall(duk_context* ctx) {
  const duk_idx_t argc = duk_get_top(ctx);
  if (argc == 0) Throw(ctx, DUK_ERR_TYPE_ERROR, "ExternalInterface.call: no function name given");
  // Converting in place may run the movie's own toString, which can throw, so it is finished
  // before the call goes out.
  for (duk_idx_t i = 0; i < argc; ++i) ToScriptString(ctx, i);
  // On failure the value on top of the stack is rethrown into the movie; on success the top is the
  // return value.
  if (ScriptRuntime::Of(ctx).CallExternal(ctx, argc) != DUK_EXEC_SUCCESS) return duk_throw(ctx);
  return 1;
}

duk_ret_t ExternalInterfaceAddCallback(duk_context* ctx) {
  // Registered with two arguments, so an omitted one arrives here as undefined and is refused.
  if (!duk_is_function(ctx, 1)) {
    Throw(ctx, DUK_ERR_TYPE_ERROR, "ExternalInterface.addCallback: the second argument must be a function");
  }
  ToScriptString(ctx, 0);
  PushStashed(ctx, kCallbacks);
  duk_dup(ctx, 0);
  duk_dup(ctx, 1);
  // Takes the name and function off the stack; a name published before gets the new function.
  duk_put_prop(ctx, -3);
  return 0;
}

duk_ret_t Trace(duk_context* ctx) {
  const duk_idx_t argc = duk_get_top(ctx);
  for (duk_idx_t i = 0; i < argc; ++i) ToScriptString(ctx, i);
  if (ScriptRuntime::Of(ctx).Trace(ctx, argc) != DUK_EXEC_SUCCESS) return duk_throw(ctx);
  return 0;
}

// setTimeout (magic 0) and setInterval (magic 1): fn, ms, ...args.
duk_ret_t Schedule(duk_context* ctx) {
  const bool repeat = duk_get_current_magic(ctx) == 1;
  const duk_idx_t argc = duk_get_top(ctx);
  if (argc < 1 || !duk_is_function(ctx, 0)) {
    Throw(ctx, DUK_ERR_TYPE_ERROR,
          repeat ? "setInterval: the first argument must be a function"
                 : "setTimeout: the first argument must be a function");
  }
  double ms = argc >= 2 ? duk_to_number(ctx, 1) : 0;
  if (!(ms > 0)) ms = 0;  // NaN and negative delays run as soon as possible
  // Clamping comes before the cast because a double beyond UINT's range has no defined conversion:
  // 1e12 or Infinity becomes 2147483647, and 1.9 becomes 1.
  const UINT delay = static_cast<UINT>(std::fmin(ms, kLongestDelay));

  ScriptRuntime& runtime = ScriptRuntime::Of(ctx);
  const uint32_t id = runtime.NextTimerId();
  PushStashed(ctx, kTimers);
  // The record is [function, repeat, ...args]. Extra arguments start at index 2 in both the call
  // and the record, so setTimeout(f, 50, "a") stores [f, false, "a"].
  duk_push_array(ctx);
  duk_dup(ctx, 0);
  duk_put_prop_index(ctx, -2, 0);
  duk_push_boolean(ctx, repeat);
  duk_put_prop_index(ctx, -2, 1);
  for (duk_idx_t i = 2; i < argc; ++i) {
    duk_dup(ctx, i);
    duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
  }
  duk_put_prop_index(ctx, -2, id);
  if (!runtime.StartTimer(id, delay)) {
    // Without a timer nothing would ever collect the record, so it is taken out before the error
    // is thrown.
    duk_del_prop_index(ctx, -1, id);
    Throw(ctx, DUK_ERR_ERROR, repeat ? "setInterval: no timer available" : "setTimeout: no timer available");
  }
  duk_push_uint(ctx, id);
  return 1;
}

// clearTimeout and clearInterval: either clears a timer of either kind, as in a browser.
duk_ret_t Clear(duk_context* ctx) {
  const double value = duk_to_number(ctx, 0);
  // NaN fails the range test, so clearTimeout(undefined) quietly does nothing, as do 0, -1 and
  // 2.5. The range also keeps the cast below defined.
  if (!(value >= 1 && value <= UINT32_MAX) || value != std::floor(value)) return 0;
  const auto id = static_cast<uint32_t>(value);
  PushStashed(ctx, kTimers);
  // With its record gone, a firing that still arrives for this id gets -1 from PushTimerCall.
  duk_del_prop_index(ctx, -1, id);
  ScriptRuntime::Of(ctx).StopTimer(id);
  return 0;
}

// stage.width (magic 0) and stage.height (magic 1), read live.
duk_ret_t StageDimension(duk_context* ctx) {
  const SIZE size = ScriptRuntime::Of(ctx).StageSize();
  duk_push_int(ctx, duk_get_current_magic(ctx) == 0 ? size.cx : size.cy);
  return 1;
}

void PushNative(duk_context* ctx, duk_c_function fn, duk_idx_t nargs, duk_int_t magic = 0) {
  duk_push_c_function(ctx, fn, nargs);
  duk_set_magic(ctx, -1, magic);
}

// Defines the value on top as a global the movie may overwrite, like the built-ins.
void DefineGlobal(duk_context* ctx, duk_idx_t global, const char* name) {
  duk_push_string(ctx, name);
  // duk_def_prop wants the key below the value. The pushed key shifts relative positions, so
  // global must be an absolute index.
  duk_insert(ctx, -2);
  duk_def_prop(ctx, global, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE);
}

// There is no setter, so an assignment from the movie leaves the value unchanged.
void DefineGetter(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function fn, duk_int_t magic) {
  duk_push_string(ctx, name);
  PushNative(ctx, fn, 0, magic);
  duk_def_prop(ctx, object, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE);
}

}  // namespace

void InstallMovieApi(duk_context* ctx) {
  duk_push_global_stash(ctx);
  const duk_idx_t stash = duk_get_top_index(ctx);
  // A bare object has no prototype, so looking up an unpublished name such as "toString" finds
  // nothing inherited.
  duk_push_bare_object(ctx);
  duk_put_prop_string(ctx, stash, kCallbacks);
  duk_push_bare_object(ctx);
  duk_put_prop_string(ctx, stash, kTimers);
  // Saved now so that ToScriptString still works after a movie overwrites the global String.
  duk_get_global_string(ctx, "String");
  duk_put_prop_string(ctx, stash, kString);

  duk_push_global_object(ctx);
  const duk_idx_t global = duk_get_top_index(ctx);

  duk_push_object(ctx);
  PushNative(ctx, ExternalInterfaceCall, DUK_VARARGS);
  duk_put_prop_string(ctx, -2, "call");
  PushNative(ctx, ExternalInterfaceAddCallback, 2);
  duk_put_prop_string(ctx, -2, "addCallback");
  DefineGlobal(ctx, global, "ExternalInterface");

  PushNative(ctx, Trace, DUK_VARARGS);
  DefineGlobal(ctx, global, "trace");
  PushNative(ctx, Schedule, DUK_VARARGS, 0);
  DefineGlobal(ctx, global, "setTimeout");
  PushNative(ctx, Schedule, DUK_VARARGS, 1);
  DefineGlobal(ctx, global, "setInterval");
  PushNative(ctx, Clear, 1);
  DefineGlobal(ctx, global, "clearTimeout");
  PushNative(ctx, Clear, 1);
  DefineGlobal(ctx, global, "clearInterval");

  duk_push_object(ctx);
  // The stash and the global share one object, so parameters defined later show up in the movie's
  // view.
  duk_dup_top(ctx);
  duk_put_prop_string(ctx, stash, kParameters);
  DefineGlobal(ctx, global, "parameters");

  duk_push_object(ctx);
  const duk_idx_t stage = duk_get_top_index(ctx);
  DefineGetter(ctx, stage, "width", StageDimension, 0);
  DefineGetter(ctx, stage, "height", StageDimension, 1);
  InstallStageApi(ctx, stage);
  DefineGlobal(ctx, global, "stage");

  duk_pop_2(ctx);
}

// On true the function is left on top of the stack; on false the stack is as it was. The explicit
// length means name needs no terminator.
bool PushPublished(duk_context* ctx, const char* name, size_t length) {
  PushStashed(ctx, kCallbacks);
  duk_get_prop_lstring(ctx, -1, name, length);
  duk_remove(ctx, -2);
  if (duk_is_function(ctx, -1)) return true;
  duk_pop(ctx);
  return false;
}

void ToScriptString(duk_context* ctx, duk_idx_t idx) {
  // A negative index would point elsewhere once the pushes below move the top.
  idx = duk_normalize_index(ctx, idx);
  if (duk_is_symbol(ctx, idx)) {
    // ToString refuses symbols; String() describes them.
    PushStashed(ctx, kString);
    duk_dup(ctx, idx);
    duk_call(ctx, 1);
    duk_replace(ctx, idx);
  } else if (!duk_is_string(ctx, idx)) {
    duk_to_string(ctx, idx);
  }
}

void DefineParameter(duk_context* ctx, const char* name, size_t nameLength, const char* value, size_t valueLength) {
  PushStashed(ctx, kParameters);
  duk_push_lstring(ctx, name, nameLength);
  duk_push_lstring(ctx, value, valueLength);
  // Defining an own property bypasses inherited setters, so a parameter called "__proto__" is
  // stored like the others. A repeated name takes the later value.
  duk_def_prop(
      ctx, -3,
      DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_ENUMERABLE | DUK_DEFPROP_SET_CONFIGURABLE);
  duk_pop(ctx);
}

// Leaves the function followed by its arguments on the stack and returns the argument count, or -1
// with the stack unchanged when the timer has no record.
duk_idx_t PushTimerCall(duk_context* ctx, uint32_t id, bool* repeat) {
  const duk_idx_t timers = duk_get_top(ctx);
  PushStashed(ctx, kTimers);
  if (!duk_get_prop_index(ctx, timers, id)) {
    duk_set_top(ctx, timers);
    return -1;
  }
  const duk_idx_t record = timers + 1;
  duk_get_prop_index(ctx, record, 1);
  *repeat = duk_to_boolean(ctx, -1);
  duk_pop(ctx);
  // A one-shot timer gives up its record before its function runs; the copy on the stack keeps it
  // readable below. An interval keeps its record for the next firing.
  if (!*repeat) duk_del_prop_index(ctx, timers, id);

  const auto length = static_cast<duk_idx_t>(duk_get_length(ctx, record));
  // A record [f, false, "a", "b"] has length 4, giving 2 arguments read from indexes 2 and 3.
  const duk_idx_t nargs = length > 2 ? length - 2 : 0;
  // The argument count is the movie's choice, so room for them and the function is reserved
  // explicitly.
  duk_require_stack(ctx, nargs + 1);
  duk_get_prop_index(ctx, record, 0);
  for (duk_idx_t i = 0; i < nargs; ++i) duk_get_prop_index(ctx, record, static_cast<duk_uarridx_t>(i + 2));
  // The higher slot goes first; removing timers before it would shift the record's index.
  duk_remove(ctx, record);
  duk_remove(ctx, timers);
  return nargs;
}

}  // namespace nubo::player
