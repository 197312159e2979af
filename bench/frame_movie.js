// One full frame of drawing, the same for the stand-in player and the reference renderer
// (bench/canvas_bench.cpp, bench/peers/canvas_frame.js): a fill, 200 antialiased shapes of mixed
// kinds and 40 lines of text. Plain ES5, deterministic (its own random numbers).
function drawFrame(ctx, w, h, frame) {
  var seed = 12345 + frame;
  function rnd() {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  }
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  ctx.fillStyle = "#20242c";
  ctx.fillRect(0, 0, w, h);
  var colours = ["#e06c75", "#98c379", "#e5c07b", "#61afef", "#c678dd", "#56b6c2", "rgba(255, 255, 255, 0.6)"];
  for (var i = 0; i < 200; i++) {
    var x = rnd() * w, y = rnd() * h, s = 20 + rnd() * 120;
    ctx.fillStyle = colours[i % colours.length];
    ctx.strokeStyle = colours[(i + 3) % colours.length];
    ctx.lineWidth = 1 + rnd() * 6;
    switch (i % 5) {
      case 0:
        ctx.beginPath(); ctx.arc(x, y, s / 2, 0, Math.PI * 2); ctx.fill();
        break;
      case 1:
        ctx.save(); ctx.translate(x, y); ctx.rotate(rnd() * Math.PI);
        ctx.fillRect(-s / 2, -s / 4, s, s / 2); ctx.restore();
        break;
      case 2:
        ctx.beginPath(); ctx.moveTo(x, y);
        ctx.bezierCurveTo(x + s, y - s, x + s, y + s, x + 2 * s, y); ctx.stroke();
        break;
      case 3:
        ctx.beginPath(); ctx.roundRect(x, y, s, s * 0.6, 12); ctx.fill(); ctx.stroke();
        break;
      default:
        ctx.beginPath(); ctx.ellipse(x, y, s / 2, s / 5, rnd() * Math.PI, 0, Math.PI * 2);
        ctx.globalAlpha = 0.7; ctx.fill(); ctx.globalAlpha = 1;
        break;
    }
  }
  ctx.fillStyle = "#dcdfe4";
  ctx.font = "18px sans-serif";
  for (var line = 0; line < 40; line++) {
    ctx.fillText("Line " + line + ": the quick brown fox jumps over the lazy dog, frame " + frame, 40, 30 + line * 26);
  }
}
