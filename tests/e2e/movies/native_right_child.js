// Played in a native window, where right-clicks are not reported: the movie hears them itself.
ExternalInterface.call("createComplete");
["mousedown", "mouseup", "contextmenu"].forEach(function (type) {
  stage.addEventListener(type, function (e) {
    trace("child: " + type + " " + e.button + " at " + e.x + "," + e.y);
  });
});
