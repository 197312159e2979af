// The canvas, events and frames as a JavaScript movie sees them: names, conversions, the errors a
// movie can catch, and what reaches the stage's pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/player/canvas.h"
#include "platform/player/script_movie.h"
#include "platform/player/script_runtime.h"
#include "platform/win32/paths.h"
#include "tests/player/stage_host.h"

namespace nubo::player {
namespace {

using testing::ElementsAre;

using StageHost = TestStageHost;

// Each test writes a JavaScript movie into a temporary folder, loads it as the player would and
// starts it on `host`. The results are read from two places: the lines the script traced, in
// host.traces, and the pixels it left on host.canvas. Start runs the top level of the script
// before it returns, so a test can look at both straight after Play. Listeners and frame callbacks
// wait until the test drives them through `movie_`.
class ScriptCanvasTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to the literal.
    char pattern[] = "/tmp/nubo-script-canvas-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The movie goes first, while the host it was started on and the folder it was loaded from
    // both still exist.
    movie_.reset();
    // The error_code overload reports through its argument instead of throwing, so a folder that
    // can't be removed doesn't fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Plays the source as a movie file in the test's folder; its traces are host.traces.
  void Play(const std::string& source) {
    const std::string path = dir_ + "/movie.js";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // loader finds the whole file on disk.
    std::ofstream(path, std::ios::binary) << source;
    HRESULT hr = E_UNEXPECTED;
    movie_ = LoadScriptMovie(win32::WindowsPathFromHost(path), &hr);
    ASSERT_NE(movie_, nullptr);
    movie_->Start(host);
  }

  // Reads one pixel back as red, green, blue, alpha. Colour bytes are not multiplied by alpha:
  // blue at half opacity comes back as 0, 0, 255, 128.
  std::array<int, 4> Pixel(int x, int y) {
    uint8_t rgba[4];
    host.canvas->GetImageData(x, y, 1, 1, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
  }

  // A w×h PNG of one colour (non-premultiplied bytes) in the test's folder.
  void WritePng(const std::string& leaf, int w, int h, uint32_t argb) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    // Splits 0xAARRGGBB into cairo's 0 to 1 channels. 0xFF0000FF gives alpha 255/255 = 1, red 0,
    // green 0 and blue 1: opaque blue. Cairo does the premultiplying for its own surface and
    // undoes it when it writes the PNG.
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // A leaf such as "pics/dot.png" needs its subfolder made first. For a plain leaf the parent is
    // the test's own folder, which exists, and nothing happens.
    std::filesystem::create_directories(std::filesystem::path(dir_ + "/" + leaf).parent_path());
    ASSERT_EQ(cairo_surface_write_to_png(s, (dir_ + "/" + leaf).c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }

  StageHost host;
  std::string dir_;
  std::unique_ptr<Movie> movie_;
};

// Draws with and without a saved state, then uses the pixels to show which state each shape was
// drawn with.
TEST_F(ScriptCanvasTest, TheContextDrawsOnTheStageCanvas) {
  Play(R"JS(
    var ctx = stage.getContext("2d");
    trace(ctx === stage.getContext("2d"), stage.getContext("webgl"), ctx.canvas === stage);
    ctx.fillStyle = "#00ff00";
    ctx.fillRect(2, 2, 10, 10);
    ctx.save();
    ctx.translate(20, 0);
    ctx.fillStyle = "rgba(0, 0, 255, 0.5)";
    ctx.fillRect(0, 0, 4, 4);
    ctx.restore();
    ctx.beginPath();
    ctx.arc(40, 30, 5, 0, Math.PI * 2);
    ctx.fill();
    trace(ctx.fillStyle);
  )JS");
  // One trace call gives one line with its arguments joined by spaces. The second line shows that
  // restore brought back the green set before save.
  EXPECT_THAT(host.traces, ElementsAre("true null true", "#00ff00"));
  ASSERT_NE(host.canvas, nullptr);
  EXPECT_EQ(Pixel(5, 5), (std::array<int, 4>{0, 255, 0, 255}));
  // The translation by 20 puts the 4×4 square on x 20 to 23, so (21, 1) lies inside it. Alpha 0.5
  // is 127.5 of 255 and reads back as 128.
  EXPECT_EQ(Pixel(21, 1), (std::array<int, 4>{0, 0, 255, 128}));
  // The circle's centre is at (40, 30) because restore dropped the translation as well as the
  // colour; with the translation still in force it would be at (60, 30).
  EXPECT_EQ(Pixel(40, 30), (std::array<int, 4>{0, 255, 0, 255}));
  // The green rectangle starts at (2, 2), so this pixel lies just outside it and is still
  // transparent.
  EXPECT_EQ(Pixel(1, 1)[3], 0);
  EXPECT_GE(host.turns, 1);
}

// Gives most attributes a good value and then bad ones. A bad value must neither throw nor replace
// the good one, so the trace at the end lists the last good value of each.
TEST_F(ScriptCanvasTest, AttributesIgnoreValuesTheyCannotTake) {
  Play(R"JS(
    var ctx = stage.getContext("2d");
    ctx.fillStyle = "red"; ctx.fillStyle = "no such colour"; ctx.fillStyle = 12;
    ctx.strokeStyle = "rgba(1, 2, 3, 0.5)";
    ctx.lineWidth = 3; ctx.lineWidth = -1; ctx.lineWidth = NaN; ctx.lineWidth = "x";
    ctx.globalAlpha = 0.5; ctx.globalAlpha = 2;
    ctx.lineCap = "round"; ctx.lineCap = "nope";
    ctx.font = "bold 12px serif"; ctx.font = "nonsense";
    ctx.textAlign = "center"; ctx.textBaseline = "top";
    ctx.miterLimit = 4; ctx.lineDashOffset = 2.5;
    ctx.setLineDash([1, 2, 3]); ctx.setLineDash([1, -2]);
    trace(ctx.fillStyle, ctx.strokeStyle, ctx.lineWidth, ctx.globalAlpha, ctx.lineCap, ctx.font,
          ctx.textAlign, ctx.textBaseline, ctx.miterLimit, ctx.lineDashOffset, ctx.getLineDash().join(","));
  )JS");
  // Values come back in normal form: "red" as #ff0000, a translucent colour as rgba(). A dash list
  // of odd length is repeated once, so [1, 2, 3] reads as 1,2,3,1,2,3, and [1, -2] is dropped
  // whole for its negative entry.
  EXPECT_THAT(host.traces, ElementsAre("#ff0000 rgba(1, 2, 3, 0.5) 3 0.5 round bold 12px serif center top 4 2.5 "
                                       "1,2,3,1,2,3"));
}

// The helper `name` runs one call and yields the name of the error it threw, or "none". The
// results are joined into one line, so the expected names must stay in the order of the calls.
TEST_F(ScriptCanvasTest, WrongTypesAndBadValuesThrowWhatTheStandardNames) {
  Play(R"JS(
    var ctx = stage.getContext("2d");
    function name(f) { try { f(); return "none"; } catch (e) { return e.name; } }
    var g = ctx.createLinearGradient(0, 0, 1, 0);
    trace([
      name(function () { ctx.fillRect(1, 2, 3); }),
      name(function () { ctx.drawImage({}, 0, 0); }),
      name(function () { ctx.drawImage(1, 2); }),
      name(function () { ctx.putImageData({}, 0, 0); }),
      name(function () { ctx.arc(0, 0, -1, 0, 1); }),
      name(function () { ctx.roundRect(0, 0, 1, 1, [1, 2, 3, 4, 5]); }),
      name(function () { ctx.createLinearGradient(0, 0, NaN, 0); }),
      name(function () { ctx.createRadialGradient(0, 0, -1, 0, 0, 1); }),
      name(function () { g.addColorStop(2, "red"); }),
      name(function () { g.addColorStop(0.5, "not a colour"); }),
      name(function () { ctx.getImageData(0, 0, 0, 1); }),
      name(function () { ctx.fill("sideways"); }),
      name(function () { ctx.setLineDash(5); }),
      name(function () { ctx.fillRect(Symbol("x"), 0, 1, 1); }),
      name(function () { stage.addEventListener("click", 5); }),
      name(function () { requestAnimationFrame("soon"); }),
      name(function () { ctx.fillRect(NaN, 0, 10, 10); ctx.moveTo(Infinity, 0); }),
    ].join(" "));
  )JS");
  // Infinite and NaN coordinates are treated in two ways: createLinearGradient throws a TypeError
  // for them, while fillRect and moveTo quietly do nothing, which is the "none" at the end.
  EXPECT_THAT(host.traces, ElementsAre("TypeError TypeError TypeError TypeError IndexSizeError RangeError TypeError "
                                       "IndexSizeError IndexSizeError SyntaxError IndexSizeError TypeError TypeError "
                                       "TypeError TypeError TypeError none"));
  // (5, 5) would be covered if the NaN in fillRect(NaN, 0, 10, 10) had been taken as 0.
  EXPECT_EQ(Pixel(5, 5)[3], 0);
}

// The style must hand back the very object that was set, not a copy or a text, and restore must
// bring that object back after a plain colour took its place.
TEST_F(ScriptCanvasTest, GradientStylesReadBackAsTheirObjectsAndFollowSaveAndRestore) {
  Play(R"JS(
    var ctx = stage.getContext("2d");
    var g = ctx.createLinearGradient(0, 0, 64, 0);
    g.addColorStop(0, "red");
    g.addColorStop(1, "red");
    ctx.fillStyle = g;
    var same = ctx.fillStyle === g;
    ctx.save();
    ctx.fillStyle = "blue";
    var blue = ctx.fillStyle;
    ctx.restore();
    trace(same, blue, ctx.fillStyle === g);
    ctx.fillRect(0, 0, 64, 10);
  )JS");
  EXPECT_THAT(host.traces, ElementsAre("true #0000ff true"));
  // Both stops are red, so the expected colour doesn't depend on how the gradient is interpolated
  // at x = 30.
  EXPECT_EQ(Pixel(30, 5), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(ScriptCanvasTest, ImageDataIsUnpremultipliedRgbaInAClampedArray) {
  Play(R"JS(
    var ctx = stage.getContext("2d");
    var img = ctx.createImageData(2, 1);
    trace(img.width, img.height, img.data.length, img.data instanceof Uint8ClampedArray, img.data[0]);
    img.data[0] = 300; img.data[1] = 20; img.data[2] = 30; img.data[3] = 255;
    img.data[4] = 2; img.data[7] = 128;
    ctx.putImageData(img, 3, 4);
    var back = ctx.getImageData(3, 4, 2, 1);
    trace(Array.prototype.join.call(back.data, ","));
    var outside = ctx.getImageData(-1, -1, 1, 1);
    trace(Array.prototype.join.call(outside.data, ","));
    var flipped = ctx.getImageData(5, 5, -2, -1);
    trace(flipped.width, flipped.height, flipped.data[3]);
    trace(ctx.createImageData(back).width);
  )JS");
  // 300 is clamped to 255. Red 2 at alpha 128 survives even a premultiplied store: 2 × 128 / 255
  // rounds to 1, and 1 × 255 / 128 rounds back to 2. Pixels off the canvas read as zeros. The
  // rectangle (5, 5, -2, -1) covers x 3 to 4 and y 4, the same two pixels, reports a positive
  // size, and its first alpha is 255.
  EXPECT_THAT(host.traces, ElementsAre("2 1 8 true 0", "255,20,30,255,2,0,0,128", "0,0,0,0", "2 1 255", "2"));
}

// The sans-serif font differs between machines, so the widths and heights are checked against
// loose bounds and not exact numbers.
TEST_F(ScriptCanvasTest, TextIsMeasuredAndDrawn) {
  Play(R"JS(
    var ctx = stage.getContext("2d");
    ctx.font = "20px sans-serif";
    var m = ctx.measureText("Hi");
    trace(m.width > 10 && m.width < 40, m.actualBoundingBoxAscent > 10, m.actualBoundingBoxDescent >= 0,
          m.fontBoundingBoxAscent > 0);
    ctx.fillText("Hi", 5, 30);
  )JS");
  EXPECT_THAT(host.traces, ElementsAre("true true true true"));
  int inked = 0;
  // Scans 35×22 pixels around the baseline at y = 30 and counts those with some alpha. Where the
  // ink falls is left open; more than 30 inked pixels is enough.
  for (int y = 10; y < 32; ++y)
    for (int x = 5; x < 40; ++x) inked += Pixel(x, y)[3] > 0;
  EXPECT_GT(inked, 30);
}

// Image names are resolved against the movie's folder, subfolders included.
TEST_F(ScriptCanvasTest, LoadImageReadsPngsBesideTheMovieAndItsErrorsCanBeCaught) {
  WritePng("pics/dot.png", 3, 2, 0xFF0000FF);
  // The file begins with the real PNG signature, so a check of the first bytes accepts it and the
  // failure has to come from decoding the rest.
  std::ofstream(dir_ + "/broken.png") << "\x89PNG\r\n\x1a\n but not really";
  Play(R"JS(
    var ctx = stage.getContext("2d");
    var img = loadImage("pics/dot.png");
    trace(img.width, img.height);
    ctx.drawImage(img, 10, 10);
    ctx.drawImage(img, 20, 10, 6, 4);
    ctx.drawImage(img, 0, 0, 1, 1, 30, 10, 2, 2);
    ["missing.png", "broken.png", "movie.js"].forEach(function (name) {
      try { loadImage(name); trace("loaded", name); } catch (e) { trace(e.name, e.message.indexOf(name) >= 0); }
    });
  )JS");
  // Three kinds of failure give the same catchable Error: no such file, a damaged PNG, and a file
  // that is no image at all, here the movie's own source. Each message must contain the name the
  // movie asked for.
  EXPECT_THAT(host.traces, ElementsAre("3 2", "Error true", "Error true", "Error true"));
  // The 3×2 image at (10, 10) covers x 10 to 12 and y 10 to 11. This is its last pixel, and x = 13
  // below is the first one past it.
  EXPECT_EQ(Pixel(12, 11), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(13, 11)[3], 0);
  // Stretched to 6×4 at (20, 10), the image ends at (25, 13).
  EXPECT_EQ(Pixel(25, 13), (std::array<int, 4>{0, 0, 255, 255}));
  // One source pixel is enlarged to 2×2 at (30, 10), which ends at x = 31 and leaves x = 32 clear.
  EXPECT_EQ(Pixel(31, 11), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(32, 11)[3], 0);
}

// Adding the same function twice registers it once. `second` throws and `third` still runs;
// `third` also removes `first`, which the second mousedown shows.
TEST_F(ScriptCanvasTest, ListenersRunInOrderOncePerFunctionAndAThrowStopsOnlyItself) {
  Play(R"JS(
    function first(e) { trace("first", e.type, e.x, e.y, e.offsetX, e.button, e.buttons, e.shiftKey); }
    function second(e) { trace("second"); throw new Error("boom"); }
    function third(e) { trace("third", typeof e.preventDefault); stage.removeEventListener("mousedown", first); }
    stage.addEventListener("mousedown", first);
    stage.addEventListener("mousedown", first);
    stage.addEventListener("mousedown", second);
    stage.addEventListener("mousedown", third);
    stage.addEventListener("keydown", function (e) { trace(e.type, e.key, e.code, e.repeat, e.ctrlKey, e.x); });
    stage.addEventListener("resize", function (e) { trace("resize", e.width, e.height); });
  )JS");
  StageEvent down;
  down.type = "mousedown";
  down.x = 7;
  down.y = 9;
  down.button = 2;
  down.buttons = 2;
  down.shiftKey = true;
  movie_->DispatchStageEvent(down);
  movie_->DispatchStageEvent(down);
  StageEvent key;
  key.type = "keydown";
  key.key = "a";
  key.code = "KeyA";
  key.ctrlKey = true;
  movie_->DispatchStageEvent(key);
  StageEvent click;
  click.type = "click";  // nobody listens
  movie_->DispatchStageEvent(click);
  // The size a resize event reports is read from the host, so the host must have its new size
  // before the event is sent. The event itself is given nothing but its type.
  host.stage = {80, 60};
  StageEvent resize;
  resize.type = "resize";
  movie_->DispatchStageEvent(resize);
  // The two mousedowns give three lines and then two, as `first` is gone by the second. offsetX
  // repeats x. The key event has no x at all, hence "undefined", and its repeat flag is false
  // unless set.
  EXPECT_THAT(host.traces, ElementsAre("first mousedown 7 9 7 2 2 true", "second", "third function", "second",
                                       "third function", "keydown a KeyA false true undefined", "resize 80 60"));
}

// A callback runs in one frame and is then forgotten. One requested while a frame runs belongs to
// the next frame; were it run at once, a movie that asks again each time would never leave
// RunFrame. Cancelling twice, or with a nonsense id, does nothing.
TEST_F(ScriptCanvasTest, FrameCallbacksRunOnceWithTheTimeAndCanBeCancelled) {
  Play(R"JS(
    var kept = requestAnimationFrame(function (t) {
      trace("frame", t);
      requestAnimationFrame(function () { trace("next"); });
    });
    var dropped = requestAnimationFrame(function () { trace("dropped"); });
    cancelAnimationFrame(dropped);
    cancelAnimationFrame(dropped);
    cancelAnimationFrame("nonsense");
  )JS");
  EXPECT_TRUE(movie_->WantsFrame());
  movie_->RunFrame(16.5);
  EXPECT_THAT(host.traces, ElementsAre("frame 16.5"));
  // The callback that just ran asked for another, so a frame is wanted again although the first
  // request is used up.
  EXPECT_TRUE(movie_->WantsFrame());
  movie_->RunFrame(33);
  EXPECT_THAT(host.traces, ElementsAre("frame 16.5", "next"));
  EXPECT_FALSE(movie_->WantsFrame());
  // A frame nobody asked for runs nothing, and the count of traces stays at two.
  movie_->RunFrame(50);
  EXPECT_EQ(host.traces.size(), 2u);
}

}  // namespace
}  // namespace nubo::player

namespace nubo::player {
namespace {

// Every method of the context, and every attribute, given values of every kind: each call either
// works or throws something the movie catches; the process never fails and the canvas still draws.
TEST_F(ScriptCanvasTest, NothingAMoviePassesBreaksTheCanvas) {
  // The generator starts from a fixed seed, so each run makes the same calls and a failure can be
  // repeated. Methods are found by walking the context, which takes in new enumerable ones without
  // a change here. The 40 rounds pass 0 to 9 arguments, four rounds for each count. After them
  // come huge fonts, huge images, and one restore more than there were saves.
  Play(R"JS(
    var ctx = stage.getContext("2d");
    var img = ctx.createImageData(2, 2);
    var gradient = ctx.createLinearGradient(0, 0, 10, 0);
    var hostile = { valueOf: function () { throw new Error("valueOf"); },
                    toString: function () { throw new Error("toString"); } };
    var values = [undefined, null, NaN, Infinity, -Infinity, 0, -1, 1e308, -1e308, 2147483648, 0.5, "", "12",
                  "red", "evenodd", "nonsense", [], [1, 2], [1e308, -1], {}, {x: 1e308, y: NaN}, hostile,
                  Symbol("s"), function () {}, img, gradient, true];
    var methods = [];
    for (var name in ctx) if (typeof ctx[name] === "function") methods.push(name);
    var calls = 0, thrown = 0;
    var seed = 7;
    function pick() { seed = (seed * 1103515245 + 12345) % 2147483648; return values[seed % values.length]; }
    for (var round = 0; round < 40; round++) {
      for (var m = 0; m < methods.length; m++) {
        var args = [];
        var count = round % 10;
        for (var a = 0; a < count; a++) args.push(pick());
        try { calls++; ctx[methods[m]].apply(ctx, args); } catch (e) { thrown++; }
      }
      ["fillStyle", "strokeStyle", "lineWidth", "lineCap", "lineJoin", "miterLimit", "lineDashOffset",
       "globalAlpha", "font", "textAlign", "textBaseline"].forEach(function (attribute) {
        try { ctx[attribute] = pick(); } catch (e) { thrown++; }
      });
    }
    ["1e308px serif", "99999999999px sans-serif", "0px serif"].forEach(function (font) {
      ctx.font = font;
      try { ctx.fillText("big", 10, 10); ctx.measureText("big"); } catch (e) { thrown++; }
    });
    try { ctx.getImageData(0, 0, 100000, 100000); } catch (e) { thrown++; }
    try { ctx.createImageData(-70000, 70000); } catch (e) { thrown++; }
    for (var s = 0; s < 10000; s++) ctx.save();
    for (var r = 0; r < 10001; r++) ctx.restore();
    var dot = ctx.createImageData(1, 1);
    dot.data[0] = 0x12; dot.data[1] = 0x34; dot.data[2] = 0x56; dot.data[3] = 255;
    ctx.putImageData(dot, 1, 1);  // whatever clip and transform the calls left
    trace("done", calls > 500, thrown > 0, methods.length >= 39);
  )JS");
  // The counts keep the test from passing emptily: with 39 methods, 40 rounds make 1560 calls,
  // well over 500.
  EXPECT_THAT(host.traces, ElementsAre("done true true true"));
  // putImageData ignores clip, transform and alpha, so the exact bytes must arrive whatever state
  // the random calls left behind.
  EXPECT_EQ(Pixel(1, 1), (std::array<int, 4>{0x12, 0x34, 0x56, 255}));
  EXPECT_TRUE(host.canvas->Healthy());
}

}  // namespace
}  // namespace nubo::player

namespace nubo::player {
namespace {

// Regression: listeners and frame callbacks ran without the script time limit, so a runaway one
// hung the shell.
TEST(ScriptStageTime, ARunawayListenerOrFrameIsStoppedAndTheMovieGoesOn) {
  // Declared before the movie, so it is destroyed after it.
  TestStageHost host;
  std::unique_ptr<Movie> movie = MakeScriptMovie(R"JS(
    var clicks = 0;
    stage.addEventListener("click", function () { clicks++; if (clicks === 1) for (;;) {} trace("click " + clicks); });
    requestAnimationFrame(function () { for (;;) {} });
  )JS",
                                                 "runaway.js", kDefaultHeapBudget, std::chrono::milliseconds(200));
  ASSERT_NE(movie, nullptr);
  movie->Start(host);
  StageEvent click;
  click.type = "click";
  movie->DispatchStageEvent(click);  // stopped after its time
  movie->RunFrame(1);                // stopped too
  movie->DispatchStageEvent(click);
  // `clicks` was raised to 1 before the first listener hung, and the stopped call never reached
  // its trace. The second click therefore counts 2 and doesn't loop, which shows that a stopped
  // handler stays registered and the script's state is kept.
  EXPECT_THAT(host.traces, ElementsAre("click 2"));
}

}  // namespace
}  // namespace nubo::player
