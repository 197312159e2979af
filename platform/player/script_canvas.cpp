/*
 * Gives a movie's script a 2D drawing context: native functions check and convert the script's
 * arguments, then drive the Canvas that ScriptRuntime keeps for the stage. InstallCanvasApi must
 * run first, as it puts the prototypes in the global stash; PushStageContext then builds the
 * single context object on first use and hands out the same one afterwards. Gradients and images
 * are script objects carrying a hidden pointer to a heap-allocated shared_ptr. The context also
 * keeps hidden references to the gradient objects in use, so its style state lives half in the
 * Canvas and half in the script heap, and both halves must change together.
 */
#include "platform/player/script_canvas.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/player/canvas.h"
#include "platform/player/script_api.h"
#include "platform/player/script_runtime.h"
#include "platform/player/script_text.h"
#include "platform/win32/utf.h"

namespace nubo::player {
namespace {

// Keys in the heap's global stash. The context entry is absent until PushStageContext first runs,
// while the three prototypes are there from InstallCanvasApi on.
constexpr char kContext[] = "context";
constexpr char kContextProto[] = "contextProto";
constexpr char kGradientProto[] = "gradientProto";
constexpr char kImageProto[] = "imageProto";
// A hidden symbol is a property key that ordinary script code can neither name nor enumerate, so
// the pointers and saved styles kept under such keys stay out of a movie's view.
#define HIDDEN(name) DUK_HIDDEN_SYMBOL(name)

using GradientHolder = std::shared_ptr<CanvasGradient>;
using ImageHolder = std::shared_ptr<CanvasImage>;

// The message goes through "%s" so that a percent sign in it is not read as a format. Control
// never comes back, and locals with destructors must not be alive here, since an engine error may
// leave the frame without running them.
[[noreturn]] void Throw(duk_context* ctx, duk_errcode_t code, const char* message) {
  duk_error_raw(ctx, code, nullptr, 0, "%s", message);
  __builtin_unreachable();
}

// A DOMException by its name (IndexSizeError ...): an Error whose name says which.
[[noreturn]] void ThrowNamed(duk_context* ctx, const char* name, const char* message) {
  // The error is an ordinary Error object; an own "name" property shadows the inherited one, so a
  // script can test e.name. Both strings are copied into the engine before the throw, so a caller
  // may pass a local buffer.
  duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", message);
  duk_push_string(ctx, name);
  duk_put_prop_string(ctx, -2, "name");
  duk_throw(ctx);
  __builtin_unreachable();
}

[[noreturn]] void ThrowOutOfMemory(duk_context* ctx) { Throw(ctx, DUK_ERR_RANGE_ERROR, "canvas: out of memory"); }

// Runs canvas work (which allocates and may throw C++ exceptions) in a C++ frame of its own.
template <typename Work>
bool Cpp(Work&& work) {
  try {
    work();
    return true;
  } catch (...) {
    // An exception of whatever type ends here as a plain false, because none may travel on through
    // the engine's own frames.
    return false;
  }
}
// The work runs in a lambda that captures by reference, so results are assigned to variables
// declared outside it. The script error is raised only after the lambda's own locals have been
// destroyed. Engine calls that can throw must therefore stay out of the block. The macro is
// variadic so that commas inside the work survive the preprocessor.
#define CANVAS_WORK(...)                                   \
  do {                                                     \
    if (!Cpp([&] { __VA_ARGS__; })) ThrowOutOfMemory(ctx); \
  } while (0)

// Counts the arguments actually passed, so an explicit undefined counts: fillRect(1, 2, 3) throws,
// but fillRect(1, 2, 3, undefined) gets through and the last value converts to NaN. It reads the
// stack top, so it must run before anything is pushed, in a function registered with DUK_VARARGS.
void RequireArgs(duk_context* ctx, duk_idx_t count, const char* method) {
  if (duk_get_top(ctx) < count) {
    duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, "%s: %d argument(s) required, %d given", method,
                  static_cast<int>(count), static_cast<int>(duk_get_top(ctx)));
  }
}

// Converts in place on the stack. For an object this can call the script's valueOf, so it can run
// movie code and can throw.
double Num(duk_context* ctx, duk_idx_t idx) { return duk_to_number(ctx, idx); }

// Looks the canvas up afresh on each call instead of caching it. A null answer becomes an
// out-of-memory error, so callers need no check of their own.
Canvas& TheCanvas(duk_context* ctx) {
  Canvas* canvas = ScriptRuntime::Of(ctx).StageCanvas();
  if (!canvas) ThrowOutOfMemory(ctx);
  return *canvas;
}

// Leaves exactly one value on the stack, which is undefined when the key is missing; the stash
// itself is removed from beneath it.
void PushStashed(duk_context* ctx, const char* key) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, key);
  duk_remove(ctx, -2);
}

// The object's hidden holder of the given kind, or none.
template <typename Holder>
Holder* HolderOf(duk_context* ctx, duk_idx_t idx, const char* key) {
  // The object check comes first because reading a property of undefined or null would throw,
  // whereas callers want a null answer that they can turn into their own error. The returned
  // holder still belongs to the object, so that object must stay reachable, for instance on the
  // value stack, while the holder is in use.
  if (!duk_is_object(ctx, idx)) return nullptr;
  duk_get_prop_string(ctx, idx, key);
  void* found = duk_get_pointer(ctx, -1);
  duk_pop(ctx);
  return static_cast<Holder*>(found);
}

GradientHolder* GradientAt(duk_context* ctx, duk_idx_t idx) {
  return HolderOf<GradientHolder>(ctx, idx, HIDDEN("gradient"));
}
ImageHolder* ImageAt(duk_context* ctx, duk_idx_t idx) { return HolderOf<ImageHolder>(ctx, idx, HIDDEN("image")); }

template <typename Holder>
duk_ret_t FinalizeHolder(duk_context* ctx, const char* key) {
  duk_get_prop_string(ctx, 0, key);
  auto* holder = static_cast<Holder*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  if (holder) {
    // The stored pointer is cleared before the delete, so if the finalizer runs again on the same
    // object it finds null and does nothing.
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, 0, key);
    delete holder;
  }
  return 0;
}
duk_ret_t FinalizeGradient(duk_context* ctx) { return FinalizeHolder<GradientHolder>(ctx, HIDDEN("gradient")); }
duk_ret_t FinalizeImage(duk_context* ctx) { return FinalizeHolder<ImageHolder>(ctx, HIDDEN("image")); }

// Wraps a new holder in an object of the prototype; the object's finalizer frees it.
void PushWrapped(duk_context* ctx, const char* proto, const char* key, void* holder) {
  duk_push_object(ctx);
  // The prototype brings both the methods and the finalizer. The holder arrives as void*, so the
  // key and the holder's real type must be the ones that this prototype's finalizer reads and
  // deletes.
  PushStashed(ctx, proto);
  duk_set_prototype(ctx, -2);
  duk_push_pointer(ctx, holder);
  duk_put_prop_string(ctx, -2, key);
}

// A missing or undefined argument means nonzero. Other values are turned into text in place and
// must match exactly; false means an unknown rule, and the caller chooses the error to throw.
bool FillRuleArg(duk_context* ctx, duk_idx_t idx, FillRule* rule) {
  *rule = FillRule::NonZero;
  if (duk_get_top(ctx) <= idx || duk_is_undefined(ctx, idx)) return true;
  ToScriptString(ctx, idx);
  const char* text = duk_get_string(ctx, idx);
  if (std::strcmp(text, "nonzero") == 0) return true;
  if (std::strcmp(text, "evenodd") == 0) {
    *rule = FillRule::EvenOdd;
    return true;
  }
  return false;
}

// The engine stores a character beyond U+FFFF as two surrogates of three bytes each, so the text
// goes through UTF-16 to become real UTF-8: U+1F600 shrinks from six bytes to four. The value must
// already be a string, as anything else gives empty text. It allocates, so call it only inside
// CANVAS_WORK.
std::string Utf8Of(duk_context* ctx, duk_idx_t idx) {
  duk_size_t length = 0;
  const char* bytes = duk_get_lstring(ctx, idx, &length);
  return win32::Utf8FromUtf16(Utf16FromCesu(std::string_view(bytes ? bytes : "", length)));
}

// ==== state and transforms =======================================================================

duk_ret_t Save(duk_context* ctx) {
  Canvas& canvas = TheCanvas(ctx);
  // The script-side styles (gradient objects) are saved beside the canvas's state.
  PushStashed(ctx, kContext);
  duk_get_prop_string(ctx, -1, HIDDEN("saved"));
  // Each save appends a two-element array, fill at 0 and stroke at 1. An entry is undefined when
  // that style is a plain colour, since the colour itself is kept by the Canvas.
  duk_push_array(ctx);
  duk_get_prop_string(ctx, -3, HIDDEN("fill"));
  duk_put_prop_index(ctx, -2, 0);
  duk_get_prop_string(ctx, -3, HIDDEN("stroke"));
  duk_put_prop_index(ctx, -2, 1);
  duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(duk_get_length(ctx, -2)));
  CANVAS_WORK(canvas.Save());
  return 0;
}

duk_ret_t Restore(duk_context* ctx) {
  Canvas& canvas = TheCanvas(ctx);
  PushStashed(ctx, kContext);
  duk_get_prop_string(ctx, -1, HIDDEN("saved"));
  const duk_size_t depth = duk_get_length(ctx, -1);
  // With nothing saved, the script-side styles stay as they are; the canvas is still told to
  // restore.
  if (depth > 0) {
    duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(depth - 1));
    duk_get_prop_index(ctx, -1, 0);
    duk_put_prop_string(ctx, -4, HIDDEN("fill"));
    duk_get_prop_index(ctx, -1, 1);
    duk_put_prop_string(ctx, -4, HIDDEN("stroke"));
    duk_pop(ctx);
    // Shortening the array drops the entry just read: at depth 3, entry 2 is restored and the
    // length becomes 2. Without this the next restore would read the same entry again.
    duk_push_uint(ctx, static_cast<duk_uint_t>(depth - 1));
    duk_put_prop_string(ctx, -2, "length");
  }
  CANVAS_WORK(canvas.Restore());
  return 0;
}

// translate (0), scale (1).
duk_ret_t TwoNumbers(duk_context* ctx) {
  // The magic number set at registration tells one native which script method it was called as,
  // here and in the other shared functions below.
  const int magic = duk_get_current_magic(ctx);
  RequireArgs(ctx, 2, magic == 0 ? "translate" : "scale");
  const double a = Num(ctx, 0), b = Num(ctx, 1);
  Canvas& canvas = TheCanvas(ctx);
  if (magic == 0) canvas.Translate(a, b);
  if (magic == 1) canvas.Scale(a, b);
  return 0;
}

duk_ret_t RotateFn(duk_context* ctx) {
  RequireArgs(ctx, 1, "rotate");
  TheCanvas(ctx).Rotate(Num(ctx, 0));
  return 0;
}

// transform (0), setTransform (1).
duk_ret_t SixNumbers(duk_context* ctx) {
  const int magic = duk_get_current_magic(ctx);
  Canvas& canvas = TheCanvas(ctx);
  // Only setTransform with at most one argument takes the matrix form. With two to five arguments
  // it falls through to RequireArgs and throws.
  if (magic == 1 && duk_get_top(ctx) <= 1) {
    // setTransform() and setTransform({a, b, c, d, e, f}).
    if (duk_get_top(ctx) == 0 || duk_is_undefined(ctx, 0)) {
      canvas.ResetTransform();
      return 0;
    }
    if (!duk_is_object(ctx, 0)) Throw(ctx, DUK_ERR_TYPE_ERROR, "setTransform: the argument must be a matrix");
    double m[6];
    static const char* kNames[6] = {"a", "b", "c", "d", "e", "f"};
    static const double kDefaults[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i) {
      duk_get_prop_string(ctx, 0, kNames[i]);
      // A missing field takes its value from the identity matrix, so {e: 10, f: 20} gives 1, 0, 0,
      // 1, 10, 20, a pure translation.
      m[i] = duk_is_undefined(ctx, -1) ? kDefaults[i] : duk_to_number(ctx, -1);
      duk_pop(ctx);
      // The check runs while the matrix is still being collected, so a bad field throws before the
      // current transform has been changed.
      if (!std::isfinite(m[i])) Throw(ctx, DUK_ERR_TYPE_ERROR, "setTransform: the matrix is not finite");
    }
    canvas.SetTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    return 0;
  }
  RequireArgs(ctx, 6, magic == 0 ? "transform" : "setTransform");
  double v[6];
  for (int i = 0; i < 6; ++i) v[i] = Num(ctx, i);
  if (magic == 0) canvas.Transform(v[0], v[1], v[2], v[3], v[4], v[5]);
  if (magic == 1) canvas.SetTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
  return 0;
}

duk_ret_t ResetTransformFn(duk_context* ctx) {
  TheCanvas(ctx).ResetTransform();
  return 0;
}

duk_ret_t GetTransformFn(duk_context* ctx) {
  const cairo_matrix_t m = TheCanvas(ctx).GetTransform();
  duk_push_object(ctx);
  // Cairo computes x' = xx*x + xy*y + x0 and y' = yx*x + yy*y + y0, so a to f map to xx, yx, xy,
  // yy, x0, y0. Note that yx comes before xy.
  const double values[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  static const char* kNames[6] = {"a", "b", "c", "d", "e", "f"};
  for (int i = 0; i < 6; ++i) {
    duk_push_number(ctx, values[i]);
    duk_put_prop_string(ctx, -2, kNames[i]);
  }
  return 1;
}

// ==== attributes =================================================================================

enum Attribute {
  kFillStyle,
  kStrokeStyle,
  kLineWidth,
  kLineCap,
  kLineJoin,
  kMiterLimit,
  kLineDashOffset,
  kGlobalAlpha,
  kFont,
  kTextAlign,
  kTextBaseline,
  kAttributeCount
};
// Indexed by Attribute, so the order must match the enum. InstallCanvasApi uses the same index as
// the magic of the getter and the setter; a swapped name would silently read and write another
// attribute.
const char* const kAttributeNames[kAttributeCount] = {"fillStyle", "strokeStyle", "lineWidth",      "lineCap",
                                                      "lineJoin",  "miterLimit",  "lineDashOffset", "globalAlpha",
                                                      "font",      "textAlign",   "textBaseline"};

duk_ret_t GetAttribute(duk_context* ctx) {
  Canvas& canvas = TheCanvas(ctx);
  switch (duk_get_current_magic(ctx)) {
    case kFillStyle:
    case kStrokeStyle: {
      const bool fill = duk_get_current_magic(ctx) == kFillStyle;
      const CanvasStyle& style = fill ? canvas.fillStyle() : canvas.strokeStyle();
      if (style.gradient) {
        PushStashed(ctx, kContext);
        duk_get_prop_string(ctx, -1, fill ? HIDDEN("fill") : HIDDEN("stroke"));
        GradientHolder* holder = GradientAt(ctx, -1);
        // Returns the very object the script assigned, so ctx.fillStyle === gradient holds. The
        // pointers are compared because the reference and the canvas style are stored separately;
        // if they disagree, the colour text below is returned instead.
        if (holder && holder->get() == style.gradient.get()) return 1;
        duk_pop_2(ctx);
      }
      const ColorText text = SerializeColor(style.color);
      duk_push_string(ctx, text.text);
      return 1;
    }
    case kLineWidth:
      duk_push_number(ctx, canvas.lineWidth());
      return 1;
    case kLineCap:
      duk_push_string(ctx, canvas.lineCap());
      return 1;
    case kLineJoin:
      duk_push_string(ctx, canvas.lineJoin());
      return 1;
    case kMiterLimit:
      duk_push_number(ctx, canvas.miterLimit());
      return 1;
    case kLineDashOffset:
      duk_push_number(ctx, canvas.lineDashOffset());
      return 1;
    case kGlobalAlpha:
      duk_push_number(ctx, canvas.globalAlpha());
      return 1;
    case kFont:
      duk_push_lstring(ctx, canvas.font().data(), canvas.font().size());
      return 1;
    case kTextAlign:
      duk_push_string(ctx, canvas.textAlign());
      return 1;
    case kTextBaseline:
      duk_push_string(ctx, canvas.textBaseline());
      return 1;
    default:
      return 0;
  }
}

duk_ret_t SetAttribute(duk_context* ctx) {
  Canvas& canvas = TheCanvas(ctx);
  const int which = duk_get_current_magic(ctx);
  if (which == kFillStyle || which == kStrokeStyle) {
    const bool fill = which == kFillStyle;
    if (GradientHolder* holder = GradientAt(ctx, 0)) {
      // The style takes a copy of the shared_ptr, so the gradient lives on even if its script
      // object is collected. The canvas is set first; if that throws, the remembered script object
      // is still the old one.
      CANVAS_WORK((fill ? canvas.SetFillStyle(CanvasStyle{Rgba{}, *holder})
                        : canvas.SetStrokeStyle(CanvasStyle{Rgba{}, *holder})));
      PushStashed(ctx, kContext);
      duk_dup(ctx, 0);
      duk_put_prop_string(ctx, -2, fill ? HIDDEN("fill") : HIDDEN("stroke"));
      return 0;
    }
    ToScriptString(ctx, 0);
    duk_size_t length = 0;
    const char* text = duk_get_lstring(ctx, 0, &length);
    std::optional<Rgba> color;
    CANVAS_WORK(color = ParseCssColor(std::string_view(text, length)));
    if (!color) return 0;  // an unparsable colour leaves the style as it was
    CANVAS_WORK((fill ? canvas.SetFillStyle(CanvasStyle{*color, nullptr})
                      : canvas.SetStrokeStyle(CanvasStyle{*color, nullptr})));
    PushStashed(ctx, kContext);
    // A colour has replaced any gradient, so the reference is dropped. That keeps the getter in
    // step and lets the gradient object be collected.
    duk_del_prop_string(ctx, -1, fill ? HIDDEN("fill") : HIDDEN("stroke"));
    return 0;
  }
  switch (which) {
    case kLineWidth:
      canvas.SetLineWidth(Num(ctx, 0));
      return 0;
    case kMiterLimit:
      canvas.SetMiterLimit(Num(ctx, 0));
      return 0;
    case kLineDashOffset:
      canvas.SetLineDashOffset(Num(ctx, 0));
      return 0;
    case kGlobalAlpha:
      canvas.SetGlobalAlpha(Num(ctx, 0));
      return 0;
    default:
      break;
  }
  // The remaining attributes are all text. The view below points into the string at index 0, which
  // stays alive because it is on the value stack until the function returns.
  ToScriptString(ctx, 0);
  duk_size_t length = 0;
  const char* bytes = duk_get_lstring(ctx, 0, &length);
  const std::string_view text(bytes, length);
  switch (which) {
    case kLineCap:
      canvas.SetLineCap(text);
      break;
    case kLineJoin:
      canvas.SetLineJoin(text);
      break;
    case kTextAlign:
      canvas.SetTextAlign(text);
      break;
    case kTextBaseline:
      canvas.SetTextBaseline(text);
      break;
    case kFont:
      CANVAS_WORK(canvas.SetFont(text));
      break;
    default:
      break;
  }
  return 0;
}

duk_ret_t SetLineDashFn(duk_context* ctx) {
  RequireArgs(ctx, 1, "setLineDash");
  if (!duk_is_object(ctx, 0)) Throw(ctx, DUK_ERR_TYPE_ERROR, "setLineDash: the argument must be a list of numbers");
  const duk_size_t count = duk_get_length(ctx, 0);
  // The shift binds tighter than the comparison, so 65536 entries are accepted and 65537 are
  // refused.
  if (count > 1 << 16) Throw(ctx, DUK_ERR_RANGE_ERROR, "setLineDash: the list is too long");
  // The numbers are gathered in an engine-owned buffer because converting an element can run
  // script and throw; the collector then reclaims the buffer, where a vector might never be
  // destroyed. The extra byte keeps the size above zero for an empty list, as a zero-sized buffer
  // may have a null pointer.
  auto* values = static_cast<double*>(duk_push_fixed_buffer(ctx, count * sizeof(double) + 1));
  for (duk_size_t i = 0; i < count; ++i) {
    duk_get_prop_index(ctx, 0, static_cast<duk_uarridx_t>(i));
    values[i] = duk_to_number(ctx, -1);
    duk_pop(ctx);
  }
  Canvas& canvas = TheCanvas(ctx);
  CANVAS_WORK(canvas.SetLineDash(std::vector<double>(values, values + count)));
  return 0;
}

duk_ret_t GetLineDashFn(duk_context* ctx) {
  const std::vector<double>& dash = TheCanvas(ctx).lineDash();
  const size_t count = dash.size();
  const double* values = dash.data();
  // The script gets a fresh array on each call, so changing it does not alter the canvas's dash
  // list.
  duk_push_array(ctx);
  for (size_t i = 0; i < count; ++i) {
    duk_push_number(ctx, values[i]);
    duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
  }
  return 1;
}

// ==== rectangles and paths =======================================================================

// clearRect (0), fillRect (1), strokeRect (2), rect (3).
duk_ret_t RectFn(duk_context* ctx) {
  // Indexed by magic, so the order must agree with the rows in kMethods and the cases below.
  static const char* kNames[] = {"clearRect", "fillRect", "strokeRect", "rect"};
  const int magic = duk_get_current_magic(ctx);
  RequireArgs(ctx, 4, kNames[magic]);
  const double x = Num(ctx, 0), y = Num(ctx, 1), w = Num(ctx, 2), h = Num(ctx, 3);
  Canvas& canvas = TheCanvas(ctx);
  switch (magic) {
    case 0:
      CANVAS_WORK(canvas.ClearRect(x, y, w, h));
      break;
    case 1:
      CANVAS_WORK(canvas.FillRect(x, y, w, h));
      break;
    case 2:
      CANVAS_WORK(canvas.StrokeRect(x, y, w, h));
      break;
    default:
      canvas.Rect(x, y, w, h);
      break;
  }
  return 0;
}

duk_ret_t BeginPathFn(duk_context* ctx) {
  TheCanvas(ctx).BeginPath();
  return 0;
}

duk_ret_t ClosePathFn(duk_context* ctx) {
  TheCanvas(ctx).ClosePath();
  return 0;
}

// moveTo (0), lineTo (1).
duk_ret_t PointFn(duk_context* ctx) {
  const int magic = duk_get_current_magic(ctx);
  RequireArgs(ctx, 2, magic == 0 ? "moveTo" : "lineTo");
  const double x = Num(ctx, 0), y = Num(ctx, 1);
  if (magic == 0) {
    TheCanvas(ctx).MoveTo(x, y);
  } else {
    TheCanvas(ctx).LineTo(x, y);
  }
  return 0;
}

duk_ret_t QuadraticFn(duk_context* ctx) {
  RequireArgs(ctx, 4, "quadraticCurveTo");
  const double a = Num(ctx, 0), b = Num(ctx, 1), c = Num(ctx, 2), d = Num(ctx, 3);
  TheCanvas(ctx).QuadraticCurveTo(a, b, c, d);
  return 0;
}

duk_ret_t BezierFn(duk_context* ctx) {
  RequireArgs(ctx, 6, "bezierCurveTo");
  double v[6];
  for (int i = 0; i < 6; ++i) v[i] = Num(ctx, i);
  TheCanvas(ctx).BezierCurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
  return 0;
}

// The canvas reports a negative radius as a return value, and this turns it into a script error
// once the canvas call is over. Other outcomes pass without notice.
void CheckOutcome(duk_context* ctx, Outcome outcome, const char* method) {
  if (outcome == Outcome::IndexSizeError) {
    char message[96];
    std::snprintf(message, sizeof message, "%s: the radius is negative", method);
    ThrowNamed(ctx, "IndexSizeError", message);
  }
}

duk_ret_t ArcFn(duk_context* ctx) {
  RequireArgs(ctx, 5, "arc");
  double v[5];
  for (int i = 0; i < 5; ++i) v[i] = Num(ctx, i);
  // The direction is optional: when it is left out the stack is too short, the test stops there
  // and the result is false.
  const bool anticlockwise = duk_get_top(ctx) > 5 && duk_to_boolean(ctx, 5);
  CheckOutcome(ctx, TheCanvas(ctx).Arc(v[0], v[1], v[2], v[3], v[4], anticlockwise), "arc");
  return 0;
}

duk_ret_t ArcToFn(duk_context* ctx) {
  RequireArgs(ctx, 5, "arcTo");
  double v[5];
  for (int i = 0; i < 5; ++i) v[i] = Num(ctx, i);
  CheckOutcome(ctx, TheCanvas(ctx).ArcTo(v[0], v[1], v[2], v[3], v[4]), "arcTo");
  return 0;
}

duk_ret_t EllipseFn(duk_context* ctx) {
  RequireArgs(ctx, 7, "ellipse");
  double v[7];
  for (int i = 0; i < 7; ++i) v[i] = Num(ctx, i);
  const bool anticlockwise = duk_get_top(ctx) > 7 && duk_to_boolean(ctx, 7);
  CheckOutcome(ctx, TheCanvas(ctx).Ellipse(v[0], v[1], v[2], v[3], v[4], v[5], v[6], anticlockwise), "ellipse");
  return 0;
}

// One radius of roundRect: a number, or an object with x and y.
bool ReadRadius(duk_context* ctx, duk_idx_t idx, double* rx, double* ry) {
  if (duk_is_object(ctx, idx)) {
    duk_get_prop_string(ctx, idx, "x");
    *rx = duk_is_undefined(ctx, -1) ? 0 : duk_to_number(ctx, -1);
    duk_get_prop_string(ctx, idx, "y");
    *ry = duk_is_undefined(ctx, -1) ? 0 : duk_to_number(ctx, -1);
    duk_pop_2(ctx);
    return true;
  }
  *rx = *ry = duk_to_number(ctx, idx);
  return true;
}

duk_ret_t RoundRectFn(duk_context* ctx) {
  RequireArgs(ctx, 4, "roundRect");
  const double x = Num(ctx, 0), y = Num(ctx, 1), w = Num(ctx, 2), h = Num(ctx, 3);
  // The zeroed first row doubles as the default: with no radii argument, count stays 1 and one
  // radius of 0 by 0 is passed on. Plain arrays are used because reading the radii can throw.
  double radii[4][2] = {{0, 0}};
  size_t count = 1;
  if (duk_get_top(ctx) > 4 && !duk_is_undefined(ctx, 4)) {
    if (duk_is_array(ctx, 4)) {
      count = duk_get_length(ctx, 4);
      // The check must come before the loop, as radii has only four rows. An empty array is
      // refused too, unlike a missing argument.
      if (count < 1 || count > 4) Throw(ctx, DUK_ERR_RANGE_ERROR, "roundRect: 1 to 4 radii are allowed");
      for (size_t i = 0; i < count; ++i) {
        duk_get_prop_index(ctx, 4, static_cast<duk_uarridx_t>(i));
        ReadRadius(ctx, -1, &radii[i][0], &radii[i][1]);
        duk_pop(ctx);
      }
    } else {
      ReadRadius(ctx, 4, &radii[0][0], &radii[0][1]);
    }
  }
  Canvas& canvas = TheCanvas(ctx);
  Outcome outcome = Outcome::Done;
  // The list is built here, after all script values have been read, so no vector is alive when an
  // engine error could be raised. The outcome is carried out by reference and examined afterwards.
  CANVAS_WORK({
    std::vector<std::pair<double, double>> list;
    for (size_t i = 0; i < count; ++i) list.emplace_back(radii[i][0], radii[i][1]);
    outcome = canvas.RoundRect(x, y, w, h, list);
  });
  // Reported as a RangeError, unlike arc, arcTo and ellipse, which throw an error named
  // IndexSizeError.
  if (outcome == Outcome::IndexSizeError) Throw(ctx, DUK_ERR_RANGE_ERROR, "roundRect: a radius is negative");
  return 0;
}

// fill (0), clip (1).
duk_ret_t FillOrClip(duk_context* ctx) {
  const int magic = duk_get_current_magic(ctx);
  FillRule rule;
  // The rule is examined before the canvas is fetched, so an unknown rule throws with nothing
  // painted or clipped.
  if (!FillRuleArg(ctx, 0, &rule)) {
    Throw(ctx, DUK_ERR_TYPE_ERROR,
          magic == 0 ? "fill: the fill rule must be \"nonzero\" or \"evenodd\""
                     : "clip: the fill rule must be \"nonzero\" or \"evenodd\"");
  }
  Canvas& canvas = TheCanvas(ctx);
  if (magic == 0) {
    CANVAS_WORK(canvas.Fill(rule));
  } else {
    CANVAS_WORK(canvas.Clip(rule));
  }
  return 0;
}

duk_ret_t StrokeFn(duk_context* ctx) {
  Canvas& canvas = TheCanvas(ctx);
  CANVAS_WORK(canvas.Stroke());
  return 0;
}

duk_ret_t IsPointInPathFn(duk_context* ctx) {
  RequireArgs(ctx, 2, "isPointInPath");
  const double x = Num(ctx, 0), y = Num(ctx, 1);
  FillRule rule;
  if (!FillRuleArg(ctx, 2, &rule)) Throw(ctx, DUK_ERR_TYPE_ERROR, "isPointInPath: the fill rule is not valid");
  duk_push_boolean(ctx, TheCanvas(ctx).IsPointInPath(x, y, rule));
  return 1;
}

duk_ret_t IsPointInStrokeFn(duk_context* ctx) {
  RequireArgs(ctx, 2, "isPointInStroke");
  const double x = Num(ctx, 0), y = Num(ctx, 1);
  duk_push_boolean(ctx, TheCanvas(ctx).IsPointInStroke(x, y));
  return 1;
}

// ==== text =======================================================================================

// fillText (0), strokeText (1).
duk_ret_t TextFn(duk_context* ctx) {
  const int magic = duk_get_current_magic(ctx);
  RequireArgs(ctx, 3, magic == 0 ? "fillText" : "strokeText");
  ToScriptString(ctx, 0);
  const double x = Num(ctx, 1), y = Num(ctx, 2);
  std::optional<double> maxWidth;
  // An undefined fourth argument counts as no limit. Converting it would give NaN instead, which
  // the canvas would receive as a given width.
  if (duk_get_top(ctx) > 3 && !duk_is_undefined(ctx, 3)) maxWidth = Num(ctx, 3);
  Canvas& canvas = TheCanvas(ctx);
  CANVAS_WORK({
    const std::string text = Utf8Of(ctx, 0);
    if (magic == 0) {
      canvas.FillText(text, x, y, maxWidth);
    } else {
      canvas.StrokeText(text, x, y, maxWidth);
    }
  });
  return 0;
}

duk_ret_t MeasureTextFn(duk_context* ctx) {
  RequireArgs(ctx, 1, "measureText");
  ToScriptString(ctx, 0);
  Canvas& canvas = TheCanvas(ctx);
  TextMetrics m;
  CANVAS_WORK(m = canvas.MeasureText(Utf8Of(ctx, 0)));
  duk_push_object(ctx);
  const struct {
    const char* name;
    double value;
  } fields[] = {{"width", m.width},
                {"actualBoundingBoxLeft", m.actualLeft},
                {"actualBoundingBoxRight", m.actualRight},
                {"actualBoundingBoxAscent", m.actualAscent},
                {"actualBoundingBoxDescent", m.actualDescent},
                {"fontBoundingBoxAscent", m.fontAscent},
                {"fontBoundingBoxDescent", m.fontDescent}};
  // The seven numbers were copied into plain fields first, so an engine error while the object is
  // being filled leaves nothing to clean up.
  for (const auto& f : fields) {
    duk_push_number(ctx, f.value);
    duk_put_prop_string(ctx, -2, f.name);
  }
  return 1;
}

// ==== gradients ==================================================================================

duk_ret_t CreateGradient(duk_context* ctx) {
  const bool radial = duk_get_current_magic(ctx) == 1;
  const duk_idx_t count = radial ? 6 : 4;
  const char* name = radial ? "createRadialGradient" : "createLinearGradient";
  RequireArgs(ctx, count, name);
  double v[6];
  for (duk_idx_t i = 0; i < count; ++i) {
    v[i] = Num(ctx, i);
    if (!std::isfinite(v[i])) {
      duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, "%s: the arguments must be finite numbers", name);
    }
  }
  // Radial arguments run x0, y0, r0, x1, y1, r1, so the radii sit at 2 and 5. The test on radial
  // comes first because a linear gradient leaves v[4] and v[5] unset.
  if (radial && (v[2] < 0 || v[5] < 0)) ThrowNamed(ctx, "IndexSizeError", "createRadialGradient: a radius is negative");
  GradientHolder* holder = nullptr;
  // A property can hold only a raw pointer, so the shared_ptr itself is placed on the heap and its
  // address stored. The script object thus keeps one share and a canvas style can hold another.
  CANVAS_WORK(holder = new GradientHolder(radial ? CanvasGradient::Radial(v[0], v[1], v[2], v[3], v[4], v[5])
                                                 : CanvasGradient::Linear(v[0], v[1], v[2], v[3])));
  PushWrapped(ctx, kGradientProto, HIDDEN("gradient"), holder);
  return 1;
}

duk_ret_t AddColorStop(duk_context* ctx) {
  RequireArgs(ctx, 2, "addColorStop");
  // Pushed on top of the arguments, so indexes 0 and 1 still name the offset and the colour. It
  // also keeps the gradient reachable while the conversions below may run script.
  duk_push_this(ctx);
  GradientHolder* holder = GradientAt(ctx, -1);
  if (!holder) Throw(ctx, DUK_ERR_TYPE_ERROR, "addColorStop: not called on a gradient");
  const double offset = Num(ctx, 0);
  if (!std::isfinite(offset)) Throw(ctx, DUK_ERR_TYPE_ERROR, "addColorStop: the offset must be a finite number");
  if (offset < 0 || offset > 1) ThrowNamed(ctx, "IndexSizeError", "addColorStop: the offset must lie in 0..1");
  ToScriptString(ctx, 1);
  duk_size_t length = 0;
  const char* text = duk_get_lstring(ctx, 1, &length);
  std::optional<Rgba> color;
  CANVAS_WORK(color = ParseCssColor(std::string_view(text, length)));
  if (!color) Throw(ctx, DUK_ERR_SYNTAX_ERROR, "addColorStop: the colour cannot be parsed");
  // The stop goes into the shared gradient, so a canvas style that already uses it refers to the
  // changed gradient without being assigned again.
  CANVAS_WORK((*holder)->AddStop(offset, *color));
  return 0;
}

// ==== pictures ===================================================================================

duk_ret_t DrawImageFn(duk_context* ctx) {
  const duk_idx_t argc = duk_get_top(ctx);
  // Exact counts are needed because the count decides what the numbers mean; 4 or 6 to 8 arguments
  // fit none of the forms.
  if (argc != 3 && argc != 5 && argc != 9) {
    Throw(ctx, DUK_ERR_TYPE_ERROR, "drawImage: takes 3, 5 or 9 arguments");
  }
  ImageHolder* holder = ImageAt(ctx, 0);
  if (!holder) Throw(ctx, DUK_ERR_TYPE_ERROR, "drawImage: the first argument must be an image from loadImage");
  double v[8];
  // Shifted by one because argument 0 is the image; nine arguments fill all eight slots.
  for (duk_idx_t i = 1; i < argc; ++i) v[i - 1] = Num(ctx, i);
  const CanvasImage& image = **holder;
  const double iw = image.width(), ih = image.height();
  // The defaults draw the whole picture at its own size. For drawImage(img, 10, 20, 50, 40) the
  // source stays whole, the target corner is 10, 20 and the target size 50 by 40. The
  // nine-argument form puts the source rectangle before the target one.
  double sx = 0, sy = 0, sw = iw, sh = ih, dx, dy, dw = iw, dh = ih;
  if (argc == 9) {
    sx = v[0], sy = v[1], sw = v[2], sh = v[3], dx = v[4], dy = v[5], dw = v[6], dh = v[7];
  } else {
    dx = v[0], dy = v[1];
    if (argc == 5) dw = v[2], dh = v[3];
  }
  Canvas& canvas = TheCanvas(ctx);
  CANVAS_WORK(canvas.DrawImage(image, sx, sy, sw, sh, dx, dy, dw, dh));
  return 0;
}

duk_ret_t ImageDimension(duk_context* ctx) {
  duk_push_this(ctx);
  ImageHolder* holder = ImageAt(ctx, -1);
  // The getter sits on the prototype, so it can be reached through an object with no image;
  // reading it there gives undefined instead of an error.
  if (!holder) return 0;
  duk_push_int(ctx, duk_get_current_magic(ctx) == 0 ? (*holder)->width() : (*holder)->height());
  return 1;
}

duk_ret_t LoadImage(duk_context* ctx) {
  RequireArgs(ctx, 1, "loadImage");
  ToScriptString(ctx, 0);
  ScriptRuntime& runtime = ScriptRuntime::Of(ctx);
  ImageHolder* holder = nullptr;
  // The reason is copied into a plain array because the error is raised after the C++ strings are
  // gone. It is cut at 300 bytes, which with the terminator fits in 320.
  char why[320] = "";
  CANVAS_WORK({
    std::string reason;
    const std::string path = runtime.ResolveMoviePath(Utf8Of(ctx, 0));
    std::shared_ptr<CanvasImage> image = CanvasImage::LoadPng(path, &reason);
    if (image) {
      holder = new ImageHolder(std::move(image));
    } else {
      std::snprintf(why, sizeof why, "%.300s", reason.c_str());
    }
  });
  if (!holder) {
    duk_error_raw(ctx, DUK_ERR_ERROR, nullptr, 0, "loadImage: %s: %s", duk_get_string(ctx, 0), why);
  }
  PushWrapped(ctx, kImageProto, HIDDEN("image"), holder);
  return 1;
}

// ==== pixels =====================================================================================

// A new ImageData of w×h transparent black pixels; its data pointer in *data.
uint8_t* PushImageData(duk_context* ctx, int w, int h) {
  // Widened to 64 bits before multiplying, so two positive ints cannot wrap the product. The limit
  // is 2^30 bytes inclusive: 16384 by 16384 gives exactly that and passes, and one more column is
  // refused.
  const uint64_t bytes = uint64_t{static_cast<uint32_t>(w)} * static_cast<uint32_t>(h) * 4;
  if (bytes > (uint64_t{1} << 30)) Throw(ctx, DUK_ERR_RANGE_ERROR, "ImageData: the picture is too large");
  duk_push_object(ctx);
  duk_push_int(ctx, w);
  duk_put_prop_string(ctx, -2, "width");
  duk_push_int(ctx, h);
  duk_put_prop_string(ctx, -2, "height");
  duk_push_fixed_buffer(ctx, static_cast<duk_size_t>(bytes));  // zeroed
  duk_push_buffer_object(ctx, -1, 0, static_cast<duk_size_t>(bytes), DUK_BUFOBJ_UINT8CLAMPEDARRAY);
  // Only the plain buffer's stack slot goes; the clamped array view still refers to it and keeps
  // it alive.
  duk_remove(ctx, -2);
  duk_put_prop_string(ctx, -2, "data");
  // Read back to obtain the pixel address. A fixed buffer does not move, so the pointer stays good
  // while the ImageData left on top of the stack is reachable.
  duk_get_prop_string(ctx, -1, "data");
  duk_size_t size = 0;
  auto* data = static_cast<uint8_t*>(duk_get_buffer_data(ctx, -1, &size));
  duk_pop(ctx);
  return data;
}

// The side of an ImageData rectangle as a long (WebIDL truncation), 0 refused.
int Side(duk_context* ctx, duk_idx_t idx, const char* method) {
  // Truncates toward zero, so 0.5 becomes 0 and is refused, as is NaN, while -3.7 becomes -3. A
  // negative side is passed back for the caller to deal with.
  const int side = duk_to_int32(ctx, idx);
  if (side == 0) {
    char message[96];
    std::snprintf(message, sizeof message, "%s: the width and height must not be 0", method);
    ThrowNamed(ctx, "IndexSizeError", message);
  }
  return side;
}

duk_ret_t GetImageDataFn(duk_context* ctx) {
  RequireArgs(ctx, 4, "getImageData");
  int sx = duk_to_int32(ctx, 0), sy = duk_to_int32(ctx, 1);
  int sw = Side(ctx, 2, "getImageData"), sh = Side(ctx, 3, "getImageData");
  // Both flips come before the allocation, because the ImageData is sized from the adjusted width
  // and height.
  FlipNegativeSide(sx, sw);
  FlipNegativeSide(sy, sh);
  uint8_t* data = PushImageData(ctx, sw, sh);
  TheCanvas(ctx).GetImageData(sx, sy, sw, sh, data);
  return 1;
}

duk_ret_t CreateImageDataFn(duk_context* ctx) {
  RequireArgs(ctx, 1, "createImageData");
  int w, h;
  // An object supplies only its width and height. Its pixels are not copied, so the result starts
  // transparent black like any new ImageData.
  if (duk_is_object(ctx, 0)) {
    duk_get_prop_string(ctx, 0, "width");
    duk_get_prop_string(ctx, 0, "height");
    if (!duk_is_number(ctx, -2) || !duk_is_number(ctx, -1)) {
      Throw(ctx, DUK_ERR_TYPE_ERROR, "createImageData: the argument must be an ImageData");
    }
    w = duk_get_int(ctx, -2);
    h = duk_get_int(ctx, -1);
  } else {
    RequireArgs(ctx, 2, "createImageData");
    // A negative side counts by its size here, so -10 gives 10. In the object form above it is
    // kept as it is and refused below.
    w = std::abs(Side(ctx, 0, "createImageData"));
    h = std::abs(Side(ctx, 1, "createImageData"));
  }
  if (w <= 0 || h <= 0) ThrowNamed(ctx, "IndexSizeError", "createImageData: the width and height must not be 0");
  PushImageData(ctx, w, h);
  return 1;
}

duk_ret_t PutImageDataFn(duk_context* ctx) {
  const duk_idx_t argc = duk_get_top(ctx);
  if (argc != 3 && argc != 7) Throw(ctx, DUK_ERR_TYPE_ERROR, "putImageData: takes 3 or 7 arguments");
  if (!duk_is_object(ctx, 0)) Throw(ctx, DUK_ERR_TYPE_ERROR, "putImageData: the first argument must be an ImageData");
  duk_get_prop_string(ctx, 0, "width");
  duk_get_prop_string(ctx, 0, "height");
  duk_get_prop_string(ctx, 0, "data");
  duk_size_t size = 0;
  const auto* data = static_cast<const uint8_t*>(duk_get_buffer_data(ctx, -1, &size));
  // A width or height that is not a number becomes -1, which fails the check below.
  const double w = duk_is_number(ctx, -3) ? duk_get_number(ctx, -3) : -1;
  const double h = duk_is_number(ctx, -2) ? duk_get_number(ctx, -2) : -1;
  // A script can pass any object or change these properties, so the sizes are tested against the
  // real buffer: 2 by 3 needs exactly 24 bytes. The product is formed in doubles, where large
  // sides cannot overflow, and the negated test also rejects NaN. The canvas gets no buffer
  // length, so it depends on this match.
  if (!data || !(w >= 1 && h >= 1 && w == std::floor(w) && h == std::floor(h)) ||
      static_cast<double>(size) != w * h * 4) {
    Throw(ctx, DUK_ERR_TYPE_ERROR, "putImageData: the first argument must be an ImageData");
  }
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  const int dx = duk_to_int32(ctx, 1), dy = duk_to_int32(ctx, 2);
  // With three arguments the dirty rectangle is the whole picture; with seven, arguments 3 to 6
  // replace its x, y, width and height.
  int dirty[4] = {0, 0, iw, ih};
  if (argc == 7) {
    for (int i = 0; i < 4; ++i) dirty[i] = duk_to_int32(ctx, 3 + i);
  }
  TheCanvas(ctx).PutImageData(data, iw, ih, dx, dy, dirty[0], dirty[1], dirty[2], dirty[3]);
  return 0;
}

// One row of the context's method table. Where several names share a function, magic is what tells
// them apart.
struct Method {
  const char* name;
  duk_c_function fn;
  int magic;
};

// Each magic here must agree with the number its function tests for. Functions that serve a single
// name never read theirs, so those rows hold 0.
constexpr Method kMethods[] = {
    {"save", Save, 0},
    {"restore", Restore, 0},
    {"translate", TwoNumbers, 0},
    {"scale", TwoNumbers, 1},
    {"rotate", RotateFn, 0},
    {"transform", SixNumbers, 0},
    {"setTransform", SixNumbers, 1},
    {"resetTransform", ResetTransformFn, 0},
    {"getTransform", GetTransformFn, 0},
    {"setLineDash", SetLineDashFn, 0},
    {"getLineDash", GetLineDashFn, 0},
    {"clearRect", RectFn, 0},
    {"fillRect", RectFn, 1},
    {"strokeRect", RectFn, 2},
    {"rect", RectFn, 3},
    {"beginPath", BeginPathFn, 0},
    {"closePath", ClosePathFn, 0},
    {"moveTo", PointFn, 0},
    {"lineTo", PointFn, 1},
    {"quadraticCurveTo", QuadraticFn, 0},
    {"bezierCurveTo", BezierFn, 0},
    {"arc", ArcFn, 0},
    {"arcTo", ArcToFn, 0},
    {"ellipse", EllipseFn, 0},
    {"roundRect", RoundRectFn, 0},
    {"fill", FillOrClip, 0},
    {"clip", FillOrClip, 1},
    {"stroke", StrokeFn, 0},
    {"isPointInPath", IsPointInPathFn, 0},
    {"isPointInStroke", IsPointInStrokeFn, 0},
    {"fillText", TextFn, 0},
    {"strokeText", TextFn, 1},
    {"measureText", MeasureTextFn, 0},
    {"createLinearGradient", CreateGradient, 0},
    {"createRadialGradient", CreateGradient, 1},
    {"drawImage", DrawImageFn, 0},
    {"getImageData", GetImageDataFn, 0},
    {"putImageData", PutImageDataFn, 0},
    {"createImageData", CreateImageDataFn, 0},
};

// Leaves the function on the stack for the caller to attach. DUK_VARARGS keeps the real argument
// count visible to RequireArgs, whereas a fixed count pads with undefined or cuts to size.
void PushNative(duk_context* ctx, duk_c_function fn, duk_idx_t nargs, int magic) {
  duk_push_c_function(ctx, fn, nargs);
  duk_set_magic(ctx, -1, magic);
}

}  // namespace

void InstallCanvasApi(duk_context* ctx) {
  duk_push_global_stash(ctx);
  // Kept as an absolute index, since a negative one would name a different slot after each push.
  const duk_idx_t stash = duk_get_top_index(ctx);

  duk_push_object(ctx);
  const duk_idx_t proto = duk_get_top_index(ctx);
  for (const Method& m : kMethods) {
    PushNative(ctx, m.fn, DUK_VARARGS, m.magic);
    duk_put_prop_string(ctx, proto, m.name);
  }
  for (int i = 0; i < kAttributeCount; ++i) {
    duk_push_string(ctx, kAttributeNames[i]);
    PushNative(ctx, GetAttribute, 0, i);
    PushNative(ctx, SetAttribute, 1, i);
    // Takes the name, getter and setter off the stack. The property is enumerable but, with no
    // configurable flag given, a script cannot redefine it on the prototype.
    duk_def_prop(ctx, proto, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_SET_ENUMERABLE);
  }
  duk_put_prop_string(ctx, stash, kContextProto);

  duk_push_object(ctx);
  PushNative(ctx, AddColorStop, DUK_VARARGS, 0);
  duk_put_prop_string(ctx, -2, "addColorStop");
  duk_push_c_function(ctx, FinalizeGradient, 2);
  // The finalizer is set on the prototype and found through inheritance, so PushWrapped need not
  // set one for each object. The prototype holds no pointer of its own, so a run on it frees
  // nothing.
  duk_set_finalizer(ctx, -2);
  duk_put_prop_string(ctx, stash, kGradientProto);

  duk_push_object(ctx);
  const duk_idx_t imageProto = duk_get_top_index(ctx);
  for (int i = 0; i < 2; ++i) {
    duk_push_string(ctx, i == 0 ? "width" : "height");
    PushNative(ctx, ImageDimension, 0, i);
    duk_def_prop(ctx, imageProto, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE);
  }
  duk_push_c_function(ctx, FinalizeImage, 2);
  duk_set_finalizer(ctx, -2);
  duk_put_prop_string(ctx, stash, kImageProto);

  duk_push_global_object(ctx);
  duk_push_string(ctx, "loadImage");
  PushNative(ctx, LoadImage, DUK_VARARGS, 0);
  // The global index is -3 because the name and the function lie above it. A movie may overwrite
  // or delete loadImage, but it does not show up when the globals are enumerated.
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE);
  duk_pop_2(ctx);
}

void PushStageContext(duk_context* ctx) {
  PushStashed(ctx, kContext);
  // The same object is returned each time, so properties a script adds to its context persist.
  if (duk_is_object(ctx, -1)) return;
  duk_pop(ctx);
  // Done before the context is built: if the canvas cannot be made, this throws with nothing
  // stashed, and a later call starts over.
  TheCanvas(ctx);  // made now, at the stage's size
  duk_push_object(ctx);
  PushStashed(ctx, kContextProto);
  duk_set_prototype(ctx, -2);
  duk_get_global_string(ctx, "stage");
  duk_put_prop_string(ctx, -2, "canvas");
  duk_push_array(ctx);
  duk_put_prop_string(ctx, -2, HIDDEN("saved"));
  duk_push_global_stash(ctx);
  // A copy goes into the stash and the original stays below, so once the stash is popped the new
  // context is the result on top.
  duk_dup(ctx, -2);
  duk_put_prop_string(ctx, -2, kContext);
  duk_pop(ctx);
}

// Clears only the script-side half of the state; the Canvas is not touched here. The context
// object keeps its identity, so references a movie holds go on working, and if none was ever made
// there is nothing to do.
void ResetStageContext(duk_context* ctx) {
  PushStashed(ctx, kContext);
  if (duk_is_object(ctx, -1)) {
    // A new empty array replaces the saved styles. Were the old entries kept, a later restore
    // would bring back gradients from before the reset.
    duk_push_array(ctx);
    duk_put_prop_string(ctx, -2, HIDDEN("saved"));
    duk_del_prop_string(ctx, -1, HIDDEN("fill"));
    duk_del_prop_string(ctx, -1, HIDDEN("stroke"));
  }
  duk_pop(ctx);
}

}  // namespace nubo::player
