// Alt+? opens the About box while the main window holds the keyboard focus; a click on the stage
// once the box is gone closes the shell.
ExternalInterface.call("createComplete");
ExternalInterface.call("Resize", "800", "600");
ExternalInterface.call("Center");
stage.addEventListener("mousedown", function (e) {
  trace("down at " + e.x + "," + e.y);
  ExternalInterface.call("Close");
});
