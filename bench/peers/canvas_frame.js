// The reference renderer drawing the benchmark frame (bench/frame_movie.js) at 1920 x 1080:
//   node canvas_frame.js --modules <node_modules folder> --frames N
// Each frame is forced to rasterise by reading one pixel back. Prints {"frame_ms": [...]}.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const args = process.argv.slice(2);
const value = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const { createCanvas } = require(path.resolve(value('--modules'), '@napi-rs', 'canvas'));
const frames = Number(value('--frames', 10));
const sandbox = { Math };
vm.runInNewContext(fs.readFileSync(path.join(__dirname, '..', 'frame_movie.js'), 'utf8') + '\nthis.drawFrame = drawFrame;', sandbox);
const canvas = createCanvas(1920, 1080);
const ctx = canvas.getContext('2d');
const times = [];
for (let f = 0; f < frames + 1; f++) {
  const start = process.hrtime.bigint();
  sandbox.drawFrame(ctx, 1920, 1080, f % 10);
  ctx.getImageData(0, 0, 1, 1);
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (f > 0) times.push(ms);  // the first frame warms the caches and the font lookup
}
console.log(JSON.stringify({ frame_ms: times }));
