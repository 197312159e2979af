// One copy of the program appending 2,000 blocks of 4 KiB to a file that another copy may hold.
// The test fills in the file's path, the block's byte (two hex digits) and whether this copy keeps
// the file open, once it has written, until go.txt appears beside it.
var path = "@PATH@", holds = @HOLDS@, blocks = 2000;
var hex = "";
for (var i = 0; i < 4096; ++i) hex += "@BYTE@";
var answered = 0, wrote = 0, failed = 0;

function waitForGo() {
  ExternalInterface.call("FileStreamOpenAsync", "go", "go.txt", "read");
}

ExternalInterface.addCallback("FileStreamOpenAsync", function (key, ok) {
  if (key === "go") {
    if (ok === "true") {
      ExternalInterface.call("FileStreamClose", "go");
      ExternalInterface.call("FileStreamClose", "log");
    } else {
      setTimeout(waitForGo, 20);
    }
    return;
  }
  if (ok !== "true") {
    trace("open refused");
    ExternalInterface.call("Close");
    return;
  }
  for (var n = 0; n < blocks; ++n) ExternalInterface.call("FileStreamWriteBytes", "log", hex);
});

ExternalInterface.addCallback("FileStreamWriteBytes", function (key, ok, count) {
  if (ok === "true") wrote += Number(count); else ++failed;
  if (++answered < blocks) return;
  trace("wrote " + wrote + ", " + failed + " failed");
  if (holds) waitForGo(); else ExternalInterface.call("FileStreamClose", "log");
});

ExternalInterface.addCallback("FileStreamClose", function (key, ok) {
  if (key !== "log") return;
  trace("closed " + ok);
  ExternalInterface.call("Close");
});

ExternalInterface.call("createComplete");
ExternalInterface.call("FileStreamOpenAsync", "log", path, "append");
