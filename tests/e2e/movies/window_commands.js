// Runs window commands one step at a time. The shell posts each command and runs it from its
// message loop, so the next timer sees the result; after each step the movie traces what the
// calls answered and the stage size.
var steps = [
  ["resize", ["Resize", "800", "600"]],
  ["centre", ["Center"]],
  ["top-most", ["TopMost"]],
  ["normal", ["Normal"]],
  ["maximise", ["Maximize"]],
  ["resize and centre", ["Resize", "1001", "601"], ["Center"]],
  ["full screen", ["FullScreen"]],
  ["ignored in full screen", ["FullScreen"], ["Resize", "300", "300"], ["Minimize"], ["Maximize"], ["TopMost"],
   ["Normal"], ["StartMove"], ["Center"]],
  ["restore", ["Restore"]],
  ["restore again", ["Restore"]],
  ["wrong argument counts and names", ["Resize", "640"], ["Resize", "640", "480", "1"], ["resize", "640", "480"],
   ["Resize ", "640", "480"], ["Close "], ["close"]],
  ["numbers as the shell reads them", ["Resize", "  +640px", "480.9"]],
  ["minimise", ["Minimize"]],
];

function run() {
  var step = steps.shift();
  if (!step) {
    trace("closing");
    ExternalInterface.call("Close");
    return;
  }
  var answers = [];
  for (var i = 1; i < step.length; i++) answers.push(ExternalInterface.call.apply(null, step[i]));
  setTimeout(function () {
    trace(step[0] + ": answers " + JSON.stringify(answers) + ", stage " + stage.width + "x" + stage.height);
    run();
  }, 5);
}

ExternalInterface.call("createComplete");
run();
