// The stage's side of the movie API: stage.getContext, stage.addEventListener and
// removeEventListener, requestAnimationFrame and cancelAnimationFrame.
//
// Listeners live in the stash by type (each function once per type, in the order added, as the
// DOM keeps them); frame callbacks by id until their frame takes them. Engine steps, like
// script_api.h. Layer-internal.
#pragma once

#include <duktape.h>

#include "platform/player/stage_event.h"

namespace nubo::player {

// Adds the stage's functions to the stage object at `stage`, and the frame functions as globals.
void InstallStageApi(duk_context* ctx, duk_idx_t stage);

// Pushes [stage, listeners of the event's type (a copy), the event object].
void PushEventDispatch(duk_context* ctx, const StageEvent& event);

// Pushes the waiting frame callbacks as an array, in the order asked, and forgets them.
void TakeFrameCallbacks(duk_context* ctx);

}  // namespace nubo::player
