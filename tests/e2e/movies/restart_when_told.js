// Waits until go.js exists (a native window's LoadMovie takes only a file that is there), then
// calls "Restart". Meanwhile the test makes the executable impossible to start.
ExternalInterface.call("NativeWindowOpen", "probe");
var poll = setInterval(function () {
  if (ExternalInterface.call("NativeWindowLoadMovie", "probe", "go.js") !== "true") return;
  clearInterval(poll);
  trace("restarting");
  ExternalInterface.call("Restart");
  trace("still running after Restart");
}, 5);
