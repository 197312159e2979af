// Right-click reports: the site reports them through the bridge, and the movie hears no mouse
// event of the right button. A left click then closes the shell.
ExternalInterface.addCallback("rightMouseClick", function (x, y) {
  trace("rightMouseClick " + x + "," + y);
});
ExternalInterface.call("createComplete");
ExternalInterface.call("Resize", "800", "600");
ExternalInterface.call("Center");

["mousedown", "mouseup", "click", "contextmenu"].forEach(function (type) {
  stage.addEventListener(type, function (e) {
    trace(type + " " + e.button + " at " + e.x + "," + e.y);
    if (type === "mouseup" && e.button === 0) ExternalInterface.call("Close");
  });
});
