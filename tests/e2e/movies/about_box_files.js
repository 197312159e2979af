// Writes a file while the About box is open: the replies come while the box's own loop runs. A
// click on the stage once the box is gone closes the shell.
function replied(name, next) {
  return function () {
    trace(name + " " + JSON.stringify(Array.prototype.slice.call(arguments)));
    if (next) next();
  };
}
ExternalInterface.addCallback("FileStreamOpenAsync", replied("opened", function () {
  ExternalInterface.call("FileStreamWriteBytes", "f", "4869");
}));
ExternalInterface.addCallback("FileStreamWriteBytes", replied("written", function () {
  ExternalInterface.call("FileStreamClose", "f");
}));
ExternalInterface.addCallback("FileStreamClose", replied("closed"));
ExternalInterface.call("createComplete");
ExternalInterface.call("Resize", "800", "600");
ExternalInterface.call("Center");
// The input script opens the box at 1.5 s and closes it at about 4.5 s.
setTimeout(function () {
  trace("opening");
  ExternalInterface.call("FileStreamOpenAsync", "f", "about.txt", "write");
}, 2500);
stage.addEventListener("mousedown", function () {
  trace("down");
  ExternalInterface.call("Close");
});
