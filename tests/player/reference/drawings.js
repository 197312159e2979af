// Drawings made both by the stand-in player and by the reference renderer, then compared
// (reference_test.cpp). Plain ES5: the player's engine runs it as it is. Every drawing is
// 200 x 150; "text" ones are compared by the box of their ink, the others pixel by pixel.
var DRAWINGS = [
  {name: "rectangles", draw: function (c) {
    c.fillStyle = "#336699"; c.fillRect(10, 10, 80, 50);
    c.fillStyle = "rgba(255, 128, 0, 0.6)"; c.fillRect(50, 30, 100, 80);
    c.globalAlpha = 0.5; c.fillStyle = "green"; c.fillRect(120, 5, 70, 140);
    c.globalAlpha = 1; c.clearRect(60, 40, 20, 20);
    c.lineWidth = 3; c.strokeStyle = "crimson"; c.strokeRect(15.5, 90.5, 60, 40);
  }},
  {name: "transforms", draw: function (c) {
    c.translate(100, 75); c.rotate(Math.PI / 7); c.scale(1.5, 0.8);
    c.fillStyle = "navy"; c.fillRect(-40, -30, 80, 60);
    c.setTransform(1, 0.2, -0.3, 1, 20, 10); c.fillStyle = "gold"; c.fillRect(0, 0, 50, 50);
    c.resetTransform(); c.transform(0.5, 0, 0, 2, 150, 10); c.fillStyle = "teal"; c.fillRect(0, 0, 60, 30);
  }},
  {name: "curves", draw: function (c) {
    c.beginPath(); c.moveTo(10, 140); c.bezierCurveTo(40, 10, 120, 10, 190, 140); c.closePath();
    c.fillStyle = "orchid"; c.fill();
    c.beginPath(); c.moveTo(10, 75); c.quadraticCurveTo(100, -20, 190, 75);
    c.lineWidth = 4; c.strokeStyle = "black"; c.stroke();
  }},
  {name: "arcs", draw: function (c) {
    c.beginPath(); c.arc(50, 50, 35, 0, Math.PI * 2); c.fillStyle = "tomato"; c.fill();
    c.beginPath(); c.arc(140, 50, 35, Math.PI / 4, Math.PI * 1.5, true); c.lineWidth = 5; c.stroke();
    c.beginPath(); c.ellipse(100, 115, 80, 25, 0.2, 0, Math.PI * 2); c.fillStyle = "rgba(0, 0, 200, 0.5)"; c.fill();
  }},
  {name: "fill rules", draw: function (c) {
    function star(cx, cy) {
      c.beginPath();
      for (var i = 0; i < 5; i++) {
        var a = -Math.PI / 2 + i * 4 * Math.PI / 5;
        var x = cx + 60 * Math.cos(a), y = cy + 60 * Math.sin(a);
        if (i === 0) c.moveTo(x, y); else c.lineTo(x, y);
      }
      c.closePath();
    }
    c.fillStyle = "purple"; star(50, 75); c.fill(); star(150, 75); c.fill("evenodd");
  }},
  {name: "line styles", draw: function (c) {
    var caps = ["butt", "round", "square"], joins = ["miter", "round", "bevel"];
    c.lineWidth = 10; c.strokeStyle = "darkgreen";
    for (var i = 0; i < 3; i++) {
      c.lineCap = caps[i]; c.lineJoin = joins[i];
      c.beginPath(); c.moveTo(20 + i * 60, 120); c.lineTo(45 + i * 60, 30); c.lineTo(70 + i * 60, 120); c.stroke();
    }
    c.lineWidth = 2; c.lineCap = "butt"; c.setLineDash([8, 4]); c.lineDashOffset = 3;
    c.beginPath(); c.moveTo(10, 140); c.lineTo(190, 140); c.stroke();
  }},
  {name: "gradients", draw: function (c) {
    var g = c.createLinearGradient(0, 0, 200, 0);
    g.addColorStop(0, "red"); g.addColorStop(0.5, "yellow"); g.addColorStop(1, "blue");
    c.fillStyle = g; c.fillRect(0, 0, 200, 70);
    var r = c.createRadialGradient(100, 110, 5, 100, 110, 40);
    r.addColorStop(0, "white"); r.addColorStop(1, "black");
    c.fillStyle = r; c.fillRect(40, 75, 120, 70);
  }},
  {name: "clip and state", draw: function (c) {
    c.save();
    c.beginPath(); c.arc(100, 75, 60, 0, Math.PI * 2); c.clip();
    c.fillStyle = "steelblue"; c.fillRect(0, 0, 200, 150);
    c.fillStyle = "white"; c.fillRect(0, 60, 200, 30);
    c.restore();
    c.fillStyle = "black"; c.fillRect(0, 140, 200, 10);
  }},
  {name: "rounded shapes", draw: function (c) {
    c.beginPath(); c.roundRect(10, 10, 80, 60, 15); c.fillStyle = "salmon"; c.fill();
    c.beginPath(); c.roundRect(110, 10, 80, 60, [5, 20, 30, 0]); c.fill();
    c.beginPath(); c.moveTo(10, 140); c.arcTo(100, 80, 190, 140, 40); c.lineTo(190, 140);
    c.lineWidth = 3; c.stroke();
  }},
  {name: "pixels", draw: function (c) {
    var img = c.createImageData(50, 40);
    for (var i = 0; i < img.data.length; i += 4) {
      img.data[i] = i % 256; img.data[i + 1] = 100; img.data[i + 2] = 200; img.data[i + 3] = 255;
    }
    c.putImageData(img, 20, 30);
    c.fillStyle = "orange"; c.fillRect(100, 30, 50, 40);
    c.putImageData(c.getImageData(100, 30, 50, 40), 100, 90);
  }},
  {name: "text left", text: true, draw: function (c) {
    c.font = "28px sans-serif"; c.fillStyle = "black"; c.fillText("Kestrel", 20, 60);
  }},
  {name: "text centre middle", text: true, draw: function (c) {
    c.font = "bold 24px sans-serif"; c.textAlign = "center"; c.textBaseline = "middle";
    c.fillText("Hello, world", 100, 75);
  }},
  {name: "text right top", text: true, draw: function (c) {
    c.font = "20px serif"; c.textAlign = "right"; c.textBaseline = "top"; c.fillText("Flight 42", 190, 20);
  }},
  {name: "text bottom", text: true, draw: function (c) {
    c.font = "italic 22px sans-serif"; c.textBaseline = "bottom"; c.fillText("gypsy quay", 10, 140);
  }},
  {name: "text stroke", text: true, draw: function (c) {
    c.font = "40px sans-serif"; c.lineWidth = 2; c.strokeText("OK", 60, 100);
  }}
];
