// Kestrel, the demo movie that ships with NuboContainer as flashModules/Kestrel.swf.
//
// It travels the whole road a movie has to the shell, one step after the other, and says in one
// line what each step did: it reads its start-up parameters, publishes the functions the shell
// calls back, tells the shell it is ready, asks for the network adapter's address, writes a file
// through the file streams (open, wait for the reply, write, close), asks the URL cache about a
// URL, resizes and centres the window, opens a native window and closes it, and closes the shell.
//
// The file is kestrel-demo.txt in the folder the program was started from (scripts/run.sh starts
// it in its application folder); it is written with the same bytes on every run.

var DEMO_FILE = "kestrel-demo.txt";
var DEMO_TEXT = "Written by the Kestrel demo movie through the shell's file streams.\n";
var CACHE_URL = "http://kestrel.example/update/Kestrel.swf";
var WINDOW_WIDTH = 800;
var WINDOW_HEIGHT = 600;
// A reply that has not come by then will not come: the demo says so and ends all the same.
var REPLY_PATIENCE_MS = 10000;

var steps = [];
var watchdog = 0;

function next() {
  var step = steps.shift();
  if (step) setTimeout(step, 1);
}

function waitForReply(what) {
  watchdog = setTimeout(function () {
    trace("No " + what + " reply came from the shell; going on without it.");
    next();
  }, REPLY_PATIENCE_MS);
}

function replied() {
  clearTimeout(watchdog);
}

// call(name, ...args): the shell's answer, a string (or null when it gave none).
function call() {
  return ExternalInterface.call.apply(null, arguments);
}

function hex(text) {
  var digits = "";
  for (var i = 0; i < text.length; i++) {
    var code = text.charCodeAt(i);
    digits += (code < 16 ? "0" : "") + code.toString(16);
  }
  return digits;
}

function parameter(name, otherwise) {
  return Object.prototype.hasOwnProperty.call(parameters, name) ? parameters[name] : otherwise;
}

// The shell answers each file command later, by calling the function of the command's name.
ExternalInterface.addCallback("FileStreamOpenAsync", function (key, ok) {
  replied();
  trace(ok === "true" ? "The file is open." : "The file could not be opened.");
  if (ok !== "true") steps.splice(0, 2);  // nothing to write or close
  next();
});
ExternalInterface.addCallback("FileStreamWriteBytes", function (key, ok, count) {
  replied();
  trace(ok === "true" ? "Wrote " + count + " bytes to the file." : "Writing failed after " + count + " bytes.");
  next();
});
ExternalInterface.addCallback("FileStreamClose", function (key, ok) {
  replied();
  trace(ok === "true" ? "The file is closed." : "The file could not be closed.");
  next();
});

steps.push(function () {
  var os = parameter("os", "");
  trace("Start-up parameters: window " + parameter("applicationWidth", "?") + " x " +
        parameter("applicationHeight", "?") + ", screen " + parameter("screenWidth", "?") + " x " +
        parameter("screenHeight", "?") + ", adapter " + parameter("macAddress", "(none)") +
        ", system \"" + os + "\".");
  trace("The stage is " + stage.width + " x " + stage.height + ".");
  trace("Published the reply functions for the file streams.");
  next();
});

steps.push(function () {
  call("createComplete");
  trace("Told the shell that the movie is ready.");
  next();
});

steps.push(function () {
  var address = call("GetAdapterInfo");
  trace(address ? "Network adapter address: " + address + "." : "No network adapter with a hardware address.");
  next();
});

steps.push(function () {
  trace("Opening " + DEMO_FILE + " for writing.");
  waitForReply("open");
  if (call("FileStreamOpenAsync", "demo", DEMO_FILE, "write") !== "true") {
    replied();
    trace("The shell did not take the open command.");
    steps.splice(0, 2);
    next();
  }
});

steps.push(function () {
  waitForReply("write");
  call("FileStreamWriteBytes", "demo", hex(DEMO_TEXT));
});

steps.push(function () {
  waitForReply("close");
  call("FileStreamClose", "demo");
});

steps.push(function () {
  var cached = call("isExistsCacheFile", CACHE_URL) === "true";
  trace(cached ? "The URL cache holds " + CACHE_URL + "." : "The URL cache has no entry for " + CACHE_URL + ".");
  next();
});

steps.push(function () {
  trace("Resizing the window to " + WINDOW_WIDTH + " x " + WINDOW_HEIGHT + " and centring it on the screen.");
  call("Resize", String(WINDOW_WIDTH), String(WINDOW_HEIGHT));
  call("Center");
  next();  // the commands run from the message loop, before this timer fires
});

steps.push(function () {
  trace("The stage is now " + stage.width + " x " + stage.height + ".");
  next();
});

steps.push(function () {
  var opened = call("NativeWindowOpen", "demo") === "true";
  trace(opened ? "Opened a native window." : "The native window could not be opened.");
  if (opened) {
    var closed = call("NativeWindowClose", "demo") === "true";
    trace(closed ? "Closed the native window." : "The native window could not be closed.");
  }
  next();
});

steps.push(function () {
  trace("All steps done: closing the shell.");
  call("Close");
});

trace("Kestrel demo movie: started.");
next();
