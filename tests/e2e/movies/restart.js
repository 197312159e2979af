// "Restart" on the first start; the new instance finds the marker the first one left and closes.
ExternalInterface.addCallback("FileStreamOpenAsync", function (key, ok) {
  if (key === "probe" && ok === "true") {
    trace("second start: closing");
    ExternalInterface.call("Close");
  } else if (key === "probe") {
    trace("first start: leaving a marker");
    ExternalInterface.call("FileStreamOpenAsync", "marker", "restarted.txt", "write");
  } else if (key === "marker") {
    // Closed first: while this instance holds it for writing, the new one could not open it.
    ExternalInterface.call("FileStreamClose", "marker");
  }
});
ExternalInterface.addCallback("FileStreamClose", function (key, ok) {
  trace("first start: restarting");
  ExternalInterface.call("Restart");
  trace("still running after Restart");
});
ExternalInterface.call("createComplete");
// A "read" open succeeds only for a file that exists.
ExternalInterface.call("FileStreamOpenAsync", "probe", "restarted.txt", "read");
