// Opens a native window whose movie traces the mouse events it hears; closes everything when the
// child says it saw the context menu.
ExternalInterface.addCallback("done", function () {});
ExternalInterface.call("createComplete");
trace("open " + ExternalInterface.call("NativeWindowOpen", "w1"));
trace("load " + ExternalInterface.call("NativeWindowLoadMovie", "w1", "flashModules\\child.swf"));
setTimeout(function () {
  trace("closing");
  ExternalInterface.call("NativeWindowClose", "w1");
  ExternalInterface.call("Close");
}, 1500);
