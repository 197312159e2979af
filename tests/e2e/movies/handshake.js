// Sends file commands before telling the shell it is ready: their replies must wait for
// "createComplete" and then arrive in order. The shell is closed once all three have come.
var replies = 0;
var ready = false;

function closeWhenDone() {
  if (ready && replies === 3) {
    trace("done");
    ExternalInterface.call("Close");
  }
}

function reply(name) {
  return function () {
    trace(name + " " + JSON.stringify(Array.prototype.slice.call(arguments)));
    replies++;
    setTimeout(closeWhenDone, 1);
  };
}
ExternalInterface.addCallback("FileStreamOpenAsync", reply("FileStreamOpenAsync"));
ExternalInterface.addCallback("FileStreamWriteBytes", reply("FileStreamWriteBytes"));
ExternalInterface.addCallback("FileStreamClose", reply("FileStreamClose"));

trace("dispatching before createComplete");
ExternalInterface.call("FileStreamOpenAsync", "held", "held.txt", "write");
ExternalInterface.call("FileStreamWriteBytes", "held", "41");
ExternalInterface.call("FileStreamClose", "held");

// Time for the worker to finish, so the replies are held rather than late.
setTimeout(function () {
  trace("calling createComplete");
  trace("createComplete answered " + JSON.stringify(ExternalInterface.call("createComplete")));
  ready = true;
  closeWhenDone();
}, 100);
