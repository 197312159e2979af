// Played in a native window: opens two windows and plays itself in each, so the windows multiply
// until the process may make no more; each refusal is traced.
["a", "b"].forEach(function (id) {
  if (ExternalInterface.call("NativeWindowOpen", id) !== "true") {
    trace("refused");
    return;
  }
  ExternalInterface.call("NativeWindowLoadMovie", id, "flashModules\\multiply.swf");
});
