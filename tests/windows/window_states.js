// The window commands one at a time, each held for two seconds after it is traced, so that the
// test can read the window's real state from the X server in between (run_movies.sh).
var steps = [
  ["framed", ["Resize", "1001", "601"], ["Center"]],
  ["top-most", ["TopMost"]],
  ["normal", ["Normal"]],
  ["full screen", ["FullScreen"]],
  ["back", ["Restore"]],
  ["maximise", ["Maximize"]],
  ["minimise", ["Minimize"]],
];

function run() {
  var step = steps.shift();
  if (!step) {
    trace("closing");
    ExternalInterface.call("Close");
    return;
  }
  for (var i = 1; i < step.length; i++) ExternalInterface.call.apply(null, step[i]);
  setTimeout(function () {
    trace("at " + step[0]);
    setTimeout(run, 2000);
  }, 300);
}

ExternalInterface.call("createComplete");
run();
