// A burst of file commands in one turn, many more than a message queue holds: `before` one-byte
// writes, the stream's close, then `after` writes more (to the closed stream). Once the close has
// replied the movie counts the replies so far and closes the shell. The test appends the call of
// burst() with its two counts.
function burst(before, after) {
  var written = 0;
  var failed = 0;
  ExternalInterface.addCallback("FileStreamOpenAsync", function (key, ok) {
    trace("open " + ok);
    var i;
    for (i = 0; i < before; i++) ExternalInterface.call("FileStreamWriteBytes", "b", "41");
    ExternalInterface.call("FileStreamClose", "b");
    for (i = 0; i < after; i++) ExternalInterface.call("FileStreamWriteBytes", "b", "42");
  });
  ExternalInterface.addCallback("FileStreamWriteBytes", function (key, ok, count) {
    if (ok === "true" && count === "1") {
      written++;
    } else {
      failed++;
    }
  });
  ExternalInterface.addCallback("FileStreamClose", function (key, ok) {
    trace("written " + written + ", failed " + failed + ", close " + ok);
    ExternalInterface.call("Close");
  });
  ExternalInterface.call("createComplete");
  ExternalInterface.call("FileStreamOpenAsync", "b", "burst.bin", "write");
}
