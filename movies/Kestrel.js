// Kestrel, the demo movie that ships with NuboContainer as flashModules/Kestrel.swf.
//
// A small window a person uses: a title bar that drags the window, buttons that minimise,
// maximise, switch full screen and top-most and close it, a panel with the start-up parameters,
// a button that writes a file through the file streams and shows how it went, a button that opens
// a native window playing a movie of its own (flashModules/Sketch.swf), and a line that shows
// where the last right-click was reported. Everything it shows is drawn on the stage's canvas;
// every action is also traced as one line on standard output.
//
// The file is kestrel-demo.txt in the folder the program was started from (scripts/run.sh starts
// it in its application folder); it is written with the same bytes every time.

var DEMO_FILE = "kestrel-demo.txt";
var DEMO_TEXT = "Written by the Kestrel demo movie through the shell's file streams.\n";
var SKETCH_MOVIE = "flashModules\\Sketch.swf";
var CACHE_URL = "http://kestrel.example/update/Kestrel.swf";
var WINDOW_WIDTH = 800;
var WINDOW_HEIGHT = 600;
var TITLE_HEIGHT = 44;

var ctx = stage.getContext("2d");
var state = {
  topMost: false,
  fullScreen: false,
  fileOutcome: "Not written yet.",
  nativeOutcome: "No native window yet.",
  rightClick: "No right-click reported yet.",
  pressed: null,  // the button under a held press
  hover: null,
  nativeWindows: 0,
  cached: false
};
var buttons = [];  // laid out by draw(): {id, label, x, y, w, h}
var activity = [];  // the latest lines traced, shown in the activity panel
var redrawAsked = false;

// One line on standard output, and in the activity panel.
function say(line) {
  trace(line);
  activity.push(line);
  if (activity.length > 6) activity.shift();
  redraw();
}

function call() {
  return ExternalInterface.call.apply(null, arguments);
}

function parameter(name, otherwise) {
  return Object.prototype.hasOwnProperty.call(parameters, name) ? parameters[name] : otherwise;
}

function hex(text) {
  var digits = "";
  for (var i = 0; i < text.length; i++) {
    var code = text.charCodeAt(i);
    digits += (code < 16 ? "0" : "") + code.toString(16);
  }
  return digits;
}

function redraw() {
  if (redrawAsked) return;
  redrawAsked = true;
  requestAnimationFrame(function () {
    redrawAsked = false;
    draw();
  });
}

// ---- drawing ------------------------------------------------------------------------------------

function pill(id, label, x, y, w, h, kind) {
  var hot = state.hover === id, down = state.pressed === id;
  ctx.beginPath();
  ctx.roundRect(x, y, w, h, 6);
  if (kind === "danger") {
    ctx.fillStyle = down ? "#a4282e" : hot ? "#e5484d" : "#c7363c";
  } else if (kind === "on") {
    ctx.fillStyle = down ? "#2f7d4f" : hot ? "#46a86f" : "#3b925f";
  } else if (kind === "primary") {
    ctx.fillStyle = down ? "#1f5fae" : hot ? "#3d86e0" : "#2f74c9";
  } else {
    ctx.fillStyle = down ? "#3a4252" : hot ? "#566075" : "#465064";
  }
  ctx.fill();
  ctx.fillStyle = "#ffffff";
  ctx.font = "bold 13px sans-serif";
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.fillText(label, x + w / 2, y + h / 2 + 1);
  buttons.push({id: id, x: x, y: y, w: w, h: h});
}

function panel(title, x, y, w, h) {
  ctx.beginPath();
  ctx.roundRect(x, y, w, h, 10);
  ctx.fillStyle = "#ffffff";
  ctx.fill();
  ctx.strokeStyle = "#d5dae3";
  ctx.lineWidth = 1;
  ctx.stroke();
  ctx.fillStyle = "#1d2330";
  ctx.font = "bold 15px sans-serif";
  ctx.textAlign = "left";
  ctx.textBaseline = "alphabetic";
  ctx.fillText(title, x + 16, y + 28);
}

function text(line, x, y, colour, font) {
  ctx.fillStyle = colour || "#384152";
  ctx.font = font || "13px sans-serif";
  ctx.textAlign = "left";
  ctx.textBaseline = "alphabetic";
  ctx.fillText(line, x, y);
}

function drawTitleBar(w) {
  var g = ctx.createLinearGradient(0, 0, 0, TITLE_HEIGHT);
  g.addColorStop(0, "#263247");
  g.addColorStop(1, "#1a2233");
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, w, TITLE_HEIGHT);
  // The bird: two wing strokes over a small body.
  ctx.save();
  ctx.translate(24, 22);
  ctx.beginPath();
  ctx.moveTo(-10, -2);
  ctx.quadraticCurveTo(-4, -9, 0, -1);
  ctx.quadraticCurveTo(4, -9, 10, -2);
  ctx.lineWidth = 2.5;
  ctx.lineCap = "round";
  ctx.strokeStyle = "#f2b544";
  ctx.stroke();
  ctx.beginPath();
  ctx.ellipse(0, 2, 3, 5, 0, 0, Math.PI * 2);
  ctx.fillStyle = "#f2b544";
  ctx.fill();
  ctx.restore();
  ctx.lineCap = "butt";
  text("Kestrel", 44, 28, "#ffffff", "bold 17px sans-serif");
  text("NuboContainer demo", 116, 28, "#9aa7bd", "13px sans-serif");

  var pills = [
    {id: "close", label: "Close", kind: "danger"},
    {id: "fullscreen", label: state.fullScreen ? "Leave full screen" : "Full screen", kind: state.fullScreen ? "on" : ""},
    {id: "topmost", label: state.topMost ? "On top: on" : "On top: off", kind: state.topMost ? "on" : ""},
    {id: "maximise", label: "Maximise", kind: ""},
    {id: "minimise", label: "Minimise", kind: ""}
  ];
  ctx.font = "bold 13px sans-serif";
  var right = w - 10;
  for (var i = 0; i < pills.length; i++) {
    var bw = Math.ceil(ctx.measureText(pills[i].label).width) + 22;
    right -= bw;
    pill(pills[i].id, pills[i].label, right, 8, bw, 28, pills[i].kind);
    right -= 6;
  }
}

function drawParameters(x, y, w, h) {
  panel("Start-up parameters", x, y, w, h);
  var names = ["applicationWidth", "applicationHeight", "screenWidth", "screenHeight", "macAddress", "os"];
  for (var i = 0; i < names.length; i++) {
    var line = y + 58 + i * 22;
    text(names[i], x + 16, line, "#6b7588", "13px monospace");
    var value = parameter(names[i], "(not given)");
    text(value === "" ? "(empty)" : value, x + 170, line, "#1d2330", "bold 13px sans-serif");
  }
  text("URL cache", x + 16, y + 58 + names.length * 22, "#6b7588", "13px monospace");
  text(state.cached ? "holds the update" : "no update cached", x + 170, y + 58 + names.length * 22, "#1d2330",
       "bold 13px sans-serif");
  text("Stage " + stage.width + " x " + stage.height, x + 16, y + h - 12, "#6b7588", "12px sans-serif");
}

function drawActions(x, y, w, h) {
  panel("Actions", x, y, w, h);
  pill("write", "Write the demo file", x + 16, y + 44, 190, 32, "primary");
  text(state.fileOutcome, x + 16, y + 98, "#384152");
  pill("native", "Open a native window", x + 16, y + 122, 190, 32, "primary");
  text(state.nativeOutcome, x + 16, y + 176, "#384152");
}

function drawStatus(x, y, w) {
  panel("Right button", x, y, w, 86);
  // The marker: a small crosshair before the line.
  ctx.beginPath();
  ctx.arc(x + 26, y + 58, 7, 0, Math.PI * 2);
  ctx.strokeStyle = "#c7363c";
  ctx.lineWidth = 2;
  ctx.stroke();
  ctx.beginPath();
  ctx.moveTo(x + 16, y + 58);
  ctx.lineTo(x + 36, y + 58);
  ctx.moveTo(x + 26, y + 48);
  ctx.lineTo(x + 26, y + 68);
  ctx.stroke();
  text(state.rightClick, x + 46, y + 63, "#1d2330", "14px sans-serif");
}

function drawActivity(x, y, w, h) {
  if (h < 60) return;
  panel("Activity", x, y, w, h);
  var shown = Math.min(activity.length, Math.floor((h - 44) / 20));
  for (var i = 0; i < shown; i++) {
    text(activity[activity.length - shown + i], x + 16, y + 54 + i * 20, "#384152", "13px monospace");
  }
}

function draw() {
  // A player without a drawing context (the Windows build's) plays the demo without its picture.
  if (!ctx) return;
  var w = stage.width, h = stage.height;
  buttons = [];
  ctx.fillStyle = "#eef1f6";
  ctx.fillRect(0, 0, w, h);
  drawTitleBar(w);
  var inner = Math.max(200, w - 48);
  var half = Math.floor((inner - 16) / 2);
  drawParameters(24, TITLE_HEIGHT + 20, half, 220);
  drawActions(24 + half + 16, TITLE_HEIGHT + 20, inner - half - 16, 220);
  drawStatus(24, TITLE_HEIGHT + 256, inner);
  drawActivity(24, TITLE_HEIGHT + 358, inner, h - TITLE_HEIGHT - 358 - 36);
  text("Drag the title bar to move the window. Right-click anywhere to see where it is reported.",
       24, h - 18, "#6b7588", "12px sans-serif");
}

// ---- actions ------------------------------------------------------------------------------------

function buttonAt(x, y) {
  for (var i = 0; i < buttons.length; i++) {
    var b = buttons[i];
    if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return b.id;
  }
  return null;
}

function writeDemoFile() {
  state.fileOutcome = "Opening " + DEMO_FILE + "...";
  say("Writing " + DEMO_FILE + ".");
  if (call("FileStreamOpenAsync", "demo", DEMO_FILE, "write") !== "true") {
    state.fileOutcome = "The shell did not take the open command.";
    say(state.fileOutcome);
  }
}

function openNativeWindow() {
  state.nativeWindows++;
  var id = "sketch" + state.nativeWindows;
  if (call("NativeWindowOpen", id) !== "true") {
    state.nativeOutcome = "The native window could not be opened.";
  } else if (call("NativeWindowLoadMovie", id, SKETCH_MOVIE) !== "true") {
    state.nativeOutcome = "Opened a native window; its movie was refused.";
  } else {
    state.nativeOutcome = "Opened native window " + state.nativeWindows + " with its own movie.";
  }
  say(state.nativeOutcome);
}

var actions = {
  close: function () {
    say("Closing the shell.");
    call("Close");
  },
  minimise: function () {
    say("Minimising the window.");
    call("Minimize");
  },
  maximise: function () {
    say("Maximising the window to the work area.");
    call("Maximize");
  },
  fullscreen: function () {
    state.fullScreen = !state.fullScreen;
    say(state.fullScreen ? "Full screen on." : "Full screen off.");
    call(state.fullScreen ? "FullScreen" : "Restore");
    // Leaving full screen ends the top-most state as well.
    if (!state.fullScreen) state.topMost = false;
  },
  topmost: function () {
    state.topMost = !state.topMost;
    say(state.topMost ? "Top-most on." : "Top-most off.");
    call(state.topMost ? "TopMost" : "Normal");
  },
  write: writeDemoFile,
  native: openNativeWindow
};

// ---- the shell's calls back ---------------------------------------------------------------------

ExternalInterface.addCallback("FileStreamOpenAsync", function (key, ok) {
  if (ok !== "true") {
    state.fileOutcome = "The file could not be opened.";
    say(state.fileOutcome);
  } else {
    call("FileStreamWriteBytes", "demo", hex(DEMO_TEXT));
  }
  redraw();
});
ExternalInterface.addCallback("FileStreamWriteBytes", function (key, ok, count) {
  state.fileOutcome = ok === "true" ? "Wrote " + count + " bytes to " + DEMO_FILE + "."
                                    : "Writing failed after " + count + " bytes.";
  say(state.fileOutcome);
  call("FileStreamClose", "demo");
  redraw();
});
ExternalInterface.addCallback("FileStreamClose", function (key, ok) {
  if (ok !== "true") {
    state.fileOutcome = "The file could not be closed.";
    say(state.fileOutcome);
  }
  redraw();
});
ExternalInterface.addCallback("rightMouseClick", function (x, y) {
  state.rightClick = "The last right-click was reported at (" + x + ", " + y + ").";
  say("Right-click reported at " + x + ", " + y + ".");
  redraw();
});

// ---- the user's hands ---------------------------------------------------------------------------

stage.addEventListener("mousedown", function (e) {
  if (e.button !== 0) return;
  var id = buttonAt(e.x, e.y);
  if (id) {
    state.pressed = id;
    redraw();
  } else if (e.y < TITLE_HEIGHT) {
    say("Dragging the window.");
    call("StartMove");
  }
});
stage.addEventListener("mouseup", function (e) {
  if (e.button !== 0 || !state.pressed) return;
  var id = state.pressed;
  state.pressed = null;
  // A button acts when the press also ends on it, as buttons do.
  if (buttonAt(e.x, e.y) === id) actions[id]();
  redraw();
});
stage.addEventListener("mousemove", function (e) {
  var id = buttonAt(e.x, e.y);
  if (id !== state.hover) {
    state.hover = id;
    redraw();
  }
});
stage.addEventListener("mouseleave", function () {
  if (state.hover) {
    state.hover = null;
    redraw();
  }
});
stage.addEventListener("keydown", function (e) {
  // Ctrl+Q closes the shell also when no button can be reached (a minimised window).
  if (e.ctrlKey && e.code === "KeyQ") actions.close();
});
stage.addEventListener("resize", function () {
  draw();
});

// ---- start ------------------------------------------------------------------------------------

say("Kestrel demo movie: started on a stage of " + stage.width + " x " + stage.height + ".");
if (!ctx) say("This player has no drawing context: the demo runs without its picture.");
call("createComplete");
state.cached = call("isExistsCacheFile", CACHE_URL) === "true";
draw();
// The window opens as large as the screen; the demo makes it a window of its own size.
call("Resize", String(WINDOW_WIDTH), String(WINDOW_HEIGHT));
call("Center");
