// Misbehaves in every way a movie can short of closing nothing: calls without a name or without
// arguments, unknown names, a 1 MiB argument, awkward text, a timer and reply callbacks that
// throw. It goes on after each and closes the shell at the end.
var MIB = 1024 * 1024;
var big = new Array(MIB + 1).join("4");  // 1 MiB of hex digits: 512 KiB of 0x44 bytes

function ask(label, args) {
  trace(label + " " + JSON.stringify(ExternalInterface.call.apply(null, args)));
}

ExternalInterface.addCallback("FileStreamOpenAsync", function (key, ok) {
  if (key === "big") {
    trace("open big " + ok);
    ExternalInterface.call("FileStreamWriteBytes", "big", big);
  } else if (key === "k<&>\"'") {
    trace("open awkward key came back whole: " + ok);
  } else {
    throw new Error("an open reply callback that throws");
  }
});
ExternalInterface.addCallback("FileStreamWriteBytes", function (key, ok, count) {
  if (key !== "big") throw new Error("a write reply callback that throws");
  trace("write big " + ok + " " + count);
  ExternalInterface.call("FileStreamClose", "big");
});
ExternalInterface.addCallback("FileStreamClose", function (key, ok) {
  if (key !== "big") throw new Error("a close reply callback that throws");
  trace("close big " + ok);
  setTimeout(finish, 1);
});

function start() {
  try {
    ExternalInterface.call();
  } catch (e) {
    trace("a call without a name throws in the movie: " + e.name);
  }
  ask("unknown name", ["NoSuchCall", "x"]);
  ask("empty name", [""]);
  ask("unknown name, odd arguments", ["NoSuchCall", 1, null, undefined, {}, [1, 2]]);
  ask("unknown name, 1 MiB argument", ["NoSuchCall", big]);
  var names = ["GetAdapterInfo", "isExistsCacheFile", "removeFileFromBrowserCache", "CopyFileFromBrowserBuffer",
               "NativeWindowOpen", "NativeWindowClose", "NativeWindowLoadMovie", "Resize", "Center", "StartMove"];
  for (var i = 0; i < names.length; i++) {
    var answer = ExternalInterface.call(names[i]);
    trace("no arguments: " + names[i] + (names[i] === "GetAdapterInfo" ? " answered" : " " + JSON.stringify(answer)));
  }
  ask("no arguments: FileStreamOpenAsync", ["FileStreamOpenAsync"]);
  ask("no arguments: FileStreamWriteBytes", ["FileStreamWriteBytes"]);
  ask("no arguments: FileStreamClose", ["FileStreamClose"]);
  ask("a native window with a 1 MiB id", ["NativeWindowOpen", big]);
  ask("closed by that id", ["NativeWindowClose", big]);
  ask("an open that fails", ["FileStreamOpenAsync", "fails", "missing.txt", "read"]);
  // the key holds the codec's special characters; the path only those a file name may hold
  ask("awkward text", ["FileStreamOpenAsync", "k<&>\"'", "awkward & ';.txt", "write"]);
  ask("1 MiB of data", ["FileStreamOpenAsync", "big", "big.bin", "write"]);
}

setTimeout(function () {
  throw new Error("a timer that throws");
}, 1);
setTimeout(start, 2);

function finish() {
  trace("closing");
  ExternalInterface.call("Close");
}
ExternalInterface.call("createComplete");
