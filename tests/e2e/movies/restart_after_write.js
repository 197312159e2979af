// First start: once big.bin is open, writes 32 MiB to it, closes it and calls "Restart", all in
// one turn: every reply would come too late. The new instance finds big.bin and closes.
ExternalInterface.addCallback("FileStreamOpenAsync", function (key, ok) {
  if (key === "probe" && ok === "true") {
    trace("second start: closing");
    ExternalInterface.call("Close");
  } else if (key === "probe") {
    ExternalInterface.call("FileStreamOpenAsync", "big", "big.bin", "write");
  } else if (key === "big") {
    var hex = "";
    for (var i = 0; i < 256; i++) hex += (i < 16 ? "0" : "") + i.toString(16);
    while (hex.length < 64 * 1024 * 1024) hex += hex;
    trace("first start: writing " + hex.length / 2 + " bytes, then restarting");
    ExternalInterface.call("FileStreamWriteBytes", "big", hex);
    ExternalInterface.call("FileStreamClose", "big");
    ExternalInterface.call("Restart");
    trace("still running after Restart");
  }
});
ExternalInterface.call("createComplete");
// A "read" open succeeds only for a file that exists.
ExternalInterface.call("FileStreamOpenAsync", "probe", "big.bin", "read");
