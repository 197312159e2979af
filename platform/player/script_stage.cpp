/*
 * Puts the stage's event listeners and frame callbacks within reach of a movie's script, with all
 * state kept in the Duktape global stash: a table of listener lists by event type, a table of
 * frame callbacks by id, the stage object and one do-nothing function. InstallStageApi must run
 * first, since the other functions read those stash entries. Script calls then fill and empty the
 * two tables. PushEventDispatch and TakeFrameCallbacks hand a snapshot of them to the caller on
 * the value stack, and neither calls a script function itself.
 */
#include "platform/player/script_stage.h"

#include <cmath>
#include <cstring>

#include "platform/player/script_api.h"
#include "platform/player/script_canvas.h"
#include "platform/player/script_runtime.h"

namespace nubo::player {
namespace {

constexpr char kListeners[] = "listeners";
constexpr char kFrames[] = "frames";
constexpr char kStage[] = "stage";
constexpr char kNoOp[] = "noOp";

// Leaves exactly one value on the stack, the stash entry or undefined, because the stash object
// beneath it is removed again.
void PushStashed(duk_context* ctx, const char* key) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, key);
  duk_remove(ctx, -2);
}

// Any name but exactly "2d", for example "webgl", gives null, so a movie can test for support.
duk_ret_t GetContext(duk_context* ctx) {
  ToScriptString(ctx, 0);
  if (std::strcmp(duk_get_string(ctx, 0), "2d") != 0) {
    duk_push_null(ctx);
    return 1;
  }
  PushStageContext(ctx);
  return 1;
}

// The listener list of the type at index 0, made when `create`; pushes it, or undefined.
void PushListenerList(duk_context* ctx, bool create) {
  PushStashed(ctx, kListeners);
  duk_dup(ctx, 0);
  duk_get_prop(ctx, -2);
  if (duk_is_undefined(ctx, -1) && create) {
    duk_pop(ctx);
    duk_push_array(ctx);
    // duk_put_prop consumes both key and value, so the array is duplicated first: one reference
    // goes into the table and the other stays on top as the result.
    duk_dup(ctx, 0);
    duk_dup(ctx, -2);
    duk_put_prop(ctx, -4);
  }
  duk_remove(ctx, -2);
}

// The index of the function at `fn` in the list on top, or -1.
duk_int_t IndexIn(duk_context* ctx, duk_idx_t fn) {
  // `fn` has to be a non-negative index, because each element pushed in the loop would shift the
  // meaning of a negative one. Strict equality compares functions by identity, so two closures
  // from the same source text count as different.
  const duk_size_t n = duk_get_length(ctx, -1);
  for (duk_size_t i = 0; i < n; ++i) {
    duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(i));
    const bool same = duk_strict_equals(ctx, -1, fn);
    duk_pop(ctx);
    if (same) return static_cast<duk_int_t>(i);
  }
  return -1;
}

duk_ret_t AddEventListener(duk_context* ctx) {
  if (duk_get_top(ctx) < 2) {
    duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, "addEventListener: 2 arguments required");
  }
  // Drops extra arguments, which fixes the type at index 0 and the listener at 1, where
  // PushListenerList and IndexIn expect them.
  duk_set_top(ctx, 2);
  if (duk_is_null_or_undefined(ctx, 1)) return 0;
  if (!duk_is_function(ctx, 1)) {
    duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, "addEventListener: the listener must be a function");
  }
  ToScriptString(ctx, 0);
  PushListenerList(ctx, true);
  // A second registration of the same function for the same type leaves the list as it was,
  // keeping the first position.
  if (IndexIn(ctx, 1) >= 0) return 0;
  duk_dup(ctx, 1);
  // With the function on top the list is at -2, and its length is the next free index: a list of
  // two gets the new entry at index 2.
  duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(duk_get_length(ctx, -2)));
  return 0;
}

duk_ret_t RemoveEventListener(duk_context* ctx) {
  if (duk_get_top(ctx) < 2) {
    duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, "removeEventListener: 2 arguments required");
  }
  duk_set_top(ctx, 2);
  ToScriptString(ctx, 0);
  // Without `create`, an unknown type yields undefined rather than a new empty list, and there is
  // nothing to remove.
  PushListenerList(ctx, false);
  if (!duk_is_array(ctx, -1)) return 0;
  const duk_int_t at = IndexIn(ctx, 1);
  if (at < 0) return 0;
  // A fresh list, so a dispatch in progress (which holds a copy) is not disturbed.
  duk_push_array(ctx);
  const duk_size_t n = duk_get_length(ctx, -2);
  duk_uarridx_t out = 0;
  for (duk_size_t i = 0; i < n; ++i) {
    // Skipping the match while `out` advances only on copies closes the gap: removing index 1 of
    // [a, b, c] gives [a, c].
    if (static_cast<duk_int_t>(i) == at) continue;
    duk_get_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
    duk_put_prop_index(ctx, -2, out++);
  }
  PushStashed(ctx, kListeners);
  duk_dup(ctx, 0);
  // The stack is now type, function, old list, new list, table, key, so -3 is the new list.
  // Storing it replaces the old one under the same type.
  duk_dup(ctx, -3);
  duk_put_prop(ctx, -3);
  return 0;
}

duk_ret_t RequestAnimationFrame(duk_context* ctx) {
  if (!duk_is_function(ctx, 0)) {
    duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, "requestAnimationFrame: the argument must be a function");
  }
  ScriptRuntime& runtime = ScriptRuntime::Of(ctx);
  const uint32_t id = runtime.NextTimerId();
  PushStashed(ctx, kFrames);
  duk_dup(ctx, 0);
  // The id returned to the script is also the property key, which is how cancelAnimationFrame
  // finds the callback again.
  duk_put_prop_index(ctx, -2, id);
  runtime.FrameRequested();
  duk_push_uint(ctx, id);
  return 1;
}

duk_ret_t CancelAnimationFrame(duk_context* ctx) {
  const double value = duk_to_number(ctx, 0);
  // The negated range test also rejects NaN, and the floor test rejects fractions such as 2.5, so
  // the cast below is exact. Such values are ignored without an error.
  if (!(value >= 1 && value <= UINT32_MAX) || value != std::floor(value)) return 0;
  PushStashed(ctx, kFrames);
  const auto id = static_cast<duk_uarridx_t>(value);
  // The runtime hears of a cancellation only when the callback is still waiting; a repeated
  // cancel, or an id already taken by TakeFrameCallbacks, changes nothing.
  if (duk_has_prop_index(ctx, -1, id)) {
    duk_del_prop_index(ctx, -1, id);
    ScriptRuntime::Of(ctx).FrameCancelled();
  }
  return 0;
}

duk_ret_t NoOp(duk_context*) { return 0; }

void PutNumber(duk_context* ctx, const char* name, double value) {
  duk_push_number(ctx, value);
  duk_put_prop_string(ctx, -2, name);
}

void PutBoolean(duk_context* ctx, const char* name, bool value) {
  duk_push_boolean(ctx, value);
  duk_put_prop_string(ctx, -2, name);
}

void PutString(duk_context* ctx, const char* name, const char* value) {
  duk_push_string(ctx, value);
  duk_put_prop_string(ctx, -2, name);
}

}  // namespace

void InstallStageApi(duk_context* ctx, duk_idx_t stage) {
  // Makes the index absolute, since the pushes below would make a negative one point at something
  // else.
  stage = duk_normalize_index(ctx, stage);
  duk_push_global_stash(ctx);
  // A bare object has no prototype, so looking up a type such as "toString" finds no inherited
  // member that could pass for a listener list.
  duk_push_bare_object(ctx);
  duk_put_prop_string(ctx, -2, kListeners);
  duk_push_bare_object(ctx);
  duk_put_prop_string(ctx, -2, kFrames);
  duk_dup(ctx, stage);
  duk_put_prop_string(ctx, -2, kStage);
  duk_push_c_function(ctx, NoOp, 0);
  duk_put_prop_string(ctx, -2, kNoOp);
  duk_pop(ctx);

  duk_push_c_function(ctx, GetContext, 1);
  duk_put_prop_string(ctx, stage, "getContext");
  // DUK_VARARGS leaves the stack top at the number of arguments really passed, which the
  // two-argument checks need. A fixed count would pad missing ones with undefined.
  duk_push_c_function(ctx, AddEventListener, DUK_VARARGS);
  duk_put_prop_string(ctx, stage, "addEventListener");
  duk_push_c_function(ctx, RemoveEventListener, DUK_VARARGS);
  duk_put_prop_string(ctx, stage, "removeEventListener");

  InstallCanvasApi(ctx);
  duk_push_global_object(ctx);
  const struct {
    const char* name;
    duk_c_function fn;
  } globals[] = {{"requestAnimationFrame", RequestAnimationFrame}, {"cancelAnimationFrame", CancelAnimationFrame}};
  for (const auto& g : globals) {
    duk_push_string(ctx, g.name);
    duk_push_c_function(ctx, g.fn, 1);
    // Defined without the enumerable flag, so the functions stay out of for-in loops over the
    // global object, yet a movie may still replace or delete them.
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE);
  }
  duk_pop(ctx);
}

void PushEventDispatch(duk_context* ctx, const StageEvent& e) {
  PushStashed(ctx, kStage);
  PushStashed(ctx, kListeners);
  duk_get_prop_string(ctx, -1, e.type);
  duk_remove(ctx, -2);
  // A type nobody listens to still yields an array, so the pushed result has the same shape for
  // every event.
  if (!duk_is_array(ctx, -1)) {
    duk_pop(ctx);
    duk_push_array(ctx);
  }

  duk_push_object(ctx);
  PutString(ctx, "type", e.type);
  // Sorts events by their fields: types starting with "key" get key data, focus, blur and resize
  // get neither pointer nor modifier fields, and everything else is treated as a pointer event.
  const bool keyboard = std::strncmp(e.type, "key", 3) == 0;
  const bool other =
      std::strcmp(e.type, "focus") == 0 || std::strcmp(e.type, "blur") == 0 || std::strcmp(e.type, "resize") == 0;
  if (keyboard) {
    PutString(ctx, "key", e.key);
    PutString(ctx, "code", e.code);
    PutBoolean(ctx, "repeat", e.repeat);
  } else if (!other) {
    PutNumber(ctx, "x", e.x);
    PutNumber(ctx, "y", e.y);
    PutNumber(ctx, "offsetX", e.x);
    PutNumber(ctx, "offsetY", e.y);
    PutNumber(ctx, "button", e.button);
    PutNumber(ctx, "buttons", e.buttons);
    PutNumber(ctx, "deltaX", e.deltaX);
    PutNumber(ctx, "deltaY", e.deltaY);
  }
  if (!other) {
    PutBoolean(ctx, "shiftKey", e.shiftKey);
    PutBoolean(ctx, "ctrlKey", e.ctrlKey);
    PutBoolean(ctx, "altKey", e.altKey);
    PutBoolean(ctx, "metaKey", false);
  }
  if (std::strcmp(e.type, "resize") == 0) {
    // StageEvent carries no size, so the event copies width and height from the stage object as
    // they stand at dispatch.
    PushStashed(ctx, kStage);
    duk_get_prop_string(ctx, -1, "width");
    duk_put_prop_string(ctx, -3, "width");
    duk_get_prop_string(ctx, -1, "height");
    duk_put_prop_string(ctx, -3, "height");
    duk_pop(ctx);
  }
  // Movies written for a browser call these; there is nothing to prevent or stop here.
  PushStashed(ctx, kNoOp);
  duk_put_prop_string(ctx, -2, "preventDefault");
  PushStashed(ctx, kNoOp);
  duk_put_prop_string(ctx, -2, "stopPropagation");

  // The list as it is now: a listener added or removed during the dispatch changes later ones.
  duk_push_array(ctx);
  const duk_size_t n = duk_get_length(ctx, -3);
  for (duk_size_t i = 0; i < n; ++i) {
    duk_get_prop_index(ctx, -3, static_cast<duk_uarridx_t>(i));
    duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
  }
  // Pops the copy into the slot of the live list, giving the promised order of stage, list, event.
  duk_replace(ctx, -3);
}

void TakeFrameCallbacks(duk_context* ctx) {
  PushStashed(ctx, kFrames);
  duk_push_array(ctx);
  // Sorting by numeric index makes ascending ids the call order: 3 comes before 10, where string
  // order would reverse them.
  duk_enum(ctx, -2, DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_SORT_ARRAY_INDICES);
  duk_uarridx_t out = 0;
  while (duk_next(ctx, -1, 1)) {
    // Below the value lie the key, the enumerator and then the result array at -4. Counting with
    // `out` keeps the array dense even where cancelled ids left gaps.
    duk_put_prop_index(ctx, -4, out++);
    duk_pop(ctx);
  }
  duk_pop(ctx);
  duk_remove(ctx, -2);
  duk_push_global_stash(ctx);
  // A new table takes over, so a callback that requests another frame while this batch runs lands
  // in the next batch.
  duk_push_bare_object(ctx);
  duk_put_prop_string(ctx, -2, kFrames);
  duk_pop(ctx);
}

}  // namespace nubo::player
