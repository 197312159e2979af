// Opens native windows, plays a movie in one, and closes them; every answer is traced.
function ask(label, args) {
  trace(label + " " + JSON.stringify(ExternalInterface.call.apply(null, args)));
}

ExternalInterface.call("createComplete");
ask("open w1", ["NativeWindowOpen", "w1"]);
ask("load the child into w1", ["NativeWindowLoadMovie", "w1", "flashModules\\child.swf"]);

// The child starts from the message loop, before this timer.
setTimeout(function () {
  ask("load into W1", ["NativeWindowLoadMovie", "W1", "flashModules\\child.swf"]);
  ask("load into never-opened", ["NativeWindowLoadMovie", "never-opened", "flashModules\\child.swf"]);
  ask("load a missing movie", ["NativeWindowLoadMovie", "w1", "flashModules\\missing.swf"]);
  ask("load a binary movie", ["NativeWindowLoadMovie", "w1", "flashModules\\binary.swf"]);
  ask("close W1", ["NativeWindowClose", "W1"]);
  ask("open w2", ["NativeWindowOpen", "w2"]);
  ask("open w2 again", ["NativeWindowOpen", "w2"]);
  ask("close w2", ["NativeWindowClose", "w2"]);
  ask("close w2 again", ["NativeWindowClose", "w2"]);
  ask("close w1", ["NativeWindowClose", "w1"]);
  ask("close w1 again", ["NativeWindowClose", "w1"]);
  ask("no window id", ["NativeWindowOpen"]);
  ask("unknown command", ["NativeWindowShake", "w1"]);
  trace("closing");
  ExternalInterface.call("Close");
}, 20);
