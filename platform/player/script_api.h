// The API a movie sees: ExternalInterface.call and addCallback, trace, setTimeout, setInterval,
// clearTimeout, clearInterval, parameters and stage (its drawing and events: script_stage.h,
// script_canvas.h).
//
// The movie's state lives in the heap's global stash: the published functions by name, the timers
// by the script's id (function, repeat flag, arguments), the parameters object and the String
// function as it was at start (String(x) is how every value becomes text, symbols included).
// Everything here is an engine step: it may throw, so it runs inside a protected call and holds
// only plain values. Layer-internal.
#pragma once

#include <cstddef>
#include <cstdint>

#include <duktape.h>

namespace nubo::player {

// Defines the API's globals and the stash tables.
void InstallMovieApi(duk_context* ctx);

// Pushes the function published under the name and answers true, or pushes nothing and answers
// false.
bool PushPublished(duk_context* ctx, const char* name, size_t length);

// Replaces the value at idx by String(value).
void ToScriptString(duk_context* ctx, duk_idx_t idx);

// parameters[name] = value, as an own data property (so "__proto__" is a name like any other).
void DefineParameter(duk_context* ctx, const char* name, size_t nameLength, const char* value, size_t valueLength);

// For a due timer: pushes its function and arguments and answers how many arguments; a timeout is
// forgotten here, before it runs, so it fires once. -1 (nothing pushed) when the timer is gone.
duk_idx_t PushTimerCall(duk_context* ctx, uint32_t id, bool* repeat);

}  // namespace nubo::player
