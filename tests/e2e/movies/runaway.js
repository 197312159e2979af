// Spins for ever at the top level and then in a reply callback. The player stops each script once
// it has run too long, and the movie goes on with its next event, which closes the shell.
ExternalInterface.addCallback("FileStreamOpenAsync", function (key, ok) {
  trace("reply " + key + " " + ok + ", spinning");
  setTimeout(function () {
    trace("after the reply");
    ExternalInterface.call("Close");
  }, 0);
  while (true) {}
});
setTimeout(function () {
  trace("after the top level");
  ExternalInterface.call("FileStreamOpenAsync", "f", "spin.txt", "write");
}, 0);
ExternalInterface.call("createComplete");
trace("spinning at the top level");
while (true) {}
