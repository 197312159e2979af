// A window dragged by its title bar: a press in the top 30 pixels starts the shell's move; the
// input script drags, lets go, moves on, and presses Escape, which closes the shell.
ExternalInterface.call("createComplete");
ExternalInterface.call("Resize", "800", "600");
ExternalInterface.call("Center");

stage.addEventListener("mousedown", function (e) {
  trace("down " + e.button + " at " + e.x + "," + e.y);
  if (e.button === 0 && e.y < 30) ExternalInterface.call("StartMove");
});
stage.addEventListener("mouseup", function (e) {
  trace("up " + e.button);
});
stage.addEventListener("keydown", function (e) {
  if (e.key !== "Escape") return;
  trace("closing");
  ExternalInterface.call("Close");
});
