// The display suite's movie for a native window that the window manager closes: it opens one at
// start; the key L then makes its calls for that window again and traces their answers, and
// Ctrl+Q closes the shell.
var SKETCH_MOVIE = "flashModules\\Sketch.swf";
var ID = "later";

function answer(value) {
  return value === null ? "null" : '"' + value + '"';
}

ExternalInterface.call("Resize", "400", "300");
ExternalInterface.call("Center");
var opened = ExternalInterface.call("NativeWindowOpen", ID);
var loaded = ExternalInterface.call("NativeWindowLoadMovie", ID, SKETCH_MOVIE);
trace("opened: open=" + answer(opened) + " load=" + answer(loaded));
stage.addEventListener("keydown", function (e) {
  if (e.code === "KeyL") {
    var load = ExternalInterface.call("NativeWindowLoadMovie", ID, SKETCH_MOVIE);
    var close = ExternalInterface.call("NativeWindowClose", ID);
    trace("later: load=" + answer(load) + " close=" + answer(close));
  }
  if (e.ctrlKey && e.code === "KeyQ") ExternalInterface.call("Close");
});
