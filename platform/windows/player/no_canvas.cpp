// The movie's canvas API in the Windows build: the canvas renders with cairo and pango, which this
// build does not have, so stage.getContext("2d") answers null and loadImage is absent; the rest
// of the movie API (trace, ExternalInterface, timers, parameters, stage size and events, frames)
// works as on Linux.
#include "platform/player/script_canvas.h"

namespace nubo::player {

void InstallCanvasApi(duk_context*) {}

void PushStageContext(duk_context* ctx) { duk_push_null(ctx); }

void ResetStageContext(duk_context*) {}

}  // namespace nubo::player
