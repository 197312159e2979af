// Starts the multiplying windows, then looks for stop.txt every 50 ms and closes the shell once it
// is there.
ExternalInterface.addCallback("FileStreamOpenAsync", function (key, ok) {
  if (ok === "true") {
    trace("closing");
    ExternalInterface.call("Close");
  } else {
    setTimeout(look, 50);
  }
});
function look() {
  ExternalInterface.call("FileStreamOpenAsync", "stop", "stop.txt", "read");
}
ExternalInterface.call("createComplete");
trace("open " + ExternalInterface.call("NativeWindowOpen", "w"));
trace("load " + ExternalInterface.call("NativeWindowLoadMovie", "w", "flashModules\\multiply.swf"));
look();
