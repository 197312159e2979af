// Sketch, the small movie the Kestrel demo opens in a native window (flashModules/Sketch.swf).
// It draws a kestrel hovering over a field, and marks where the right button went: a native window
// does not report right-clicks to its site, so the movie hears them itself ("contextmenu").

var ctx = stage.getContext("2d");
var marks = [];

function draw() {
  var w = stage.width, h = stage.height;
  var sky = ctx.createLinearGradient(0, 0, 0, h);
  sky.addColorStop(0, "#8ec5ff");
  sky.addColorStop(0.7, "#dff0ff");
  sky.addColorStop(0.7, "#7fb069");
  sky.addColorStop(1, "#5a8f4a");
  ctx.fillStyle = sky;
  ctx.fillRect(0, 0, w, h);
  // The sun.
  var sun = ctx.createRadialGradient(w - 40, 30, 4, w - 40, 30, 22);
  sun.addColorStop(0, "#fff6c2");
  sun.addColorStop(1, "rgba(255, 214, 102, 0)");
  ctx.fillStyle = sun;
  ctx.beginPath();
  ctx.arc(w - 40, 30, 22, 0, Math.PI * 2);
  ctx.fill();
  // The kestrel: wings spread, tail fanned.
  ctx.save();
  ctx.translate(w / 2, h * 0.38);
  ctx.fillStyle = "#a0522d";
  ctx.beginPath();
  ctx.moveTo(0, -6);
  ctx.bezierCurveTo(-30, -34, -62, -20, -80, -4);
  ctx.bezierCurveTo(-50, -8, -24, 0, 0, 8);
  ctx.bezierCurveTo(24, 0, 50, -8, 80, -4);
  ctx.bezierCurveTo(62, -20, 30, -34, 0, -6);
  ctx.fill();
  ctx.beginPath();
  ctx.moveTo(-7, 6);
  ctx.lineTo(0, 34);
  ctx.lineTo(7, 6);
  ctx.closePath();
  ctx.fillStyle = "#8b4513";
  ctx.fill();
  ctx.beginPath();
  ctx.ellipse(0, 0, 7, 11, 0, 0, Math.PI * 2);
  ctx.fillStyle = "#c46a3a";
  ctx.fill();
  ctx.restore();
  ctx.fillStyle = "#1d2330";
  ctx.font = "bold 13px sans-serif";
  ctx.textAlign = "left";
  ctx.textBaseline = "top";
  ctx.fillText("Right-click me", 10, 8);
  for (var i = 0; i < marks.length; i++) {
    ctx.beginPath();
    ctx.arc(marks[i].x, marks[i].y, 6, 0, Math.PI * 2);
    ctx.fillStyle = "rgba(199, 54, 60, 0.85)";
    ctx.fill();
  }
  if (marks.length) {
    var last = marks[marks.length - 1];
    ctx.font = "12px sans-serif";
    ctx.fillText("Right button at " + last.x + ", " + last.y, 10, 28);
  }
}

stage.addEventListener("contextmenu", function (e) {
  marks.push({x: e.x, y: e.y});
  trace("Sketch: the right button reached the movie at " + e.x + ", " + e.y + ".");
  draw();
});
stage.addEventListener("resize", draw);

ExternalInterface.call("createComplete");
draw();
