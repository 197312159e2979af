// The movie's face of the canvas: the 2D context object that stage.getContext("2d") answers,
// gradients, pictures (loadImage) and ImageData, as HTML names and semantics have them.
//
// Conversions follow the standard's bindings: numbers go through ToNumber (so "10" is 10 and a
// symbol throws), a non-finite number makes a drawing call do nothing, too few arguments or an
// argument of the wrong kind throw a TypeError, a bad value where the standard names an
// exception throws that (IndexSizeError, SyntaxError, RangeError); attributes ignore values they
// cannot take. Everything here is an engine step (script_runtime.h): it holds only plain values,
// and the work on the canvas, which allocates, runs in C++ frames that catch. Layer-internal.
#pragma once

#include <duktape.h>

namespace nubo::player {

// Defines loadImage and the prototypes in the stash; stage.getContext comes from script_stage.
void InstallCanvasApi(duk_context* ctx);

// Pushes the stage's one context object, made on the first call.
void PushStageContext(duk_context* ctx);

// The canvas was reset (a new stage size): the context's script-side state goes back too.
void ResetStageContext(duk_context* ctx);

}  // namespace nubo::player
