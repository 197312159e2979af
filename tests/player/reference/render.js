// Draws every drawing of drawings.js with the reference renderer and writes its pixels:
//   node render.js <module folder> <drawings.js> <output folder>
// Each drawing becomes <index>.rgba (200 x 150, non-premultiplied RGBA, rows top to bottom).
const fs = require("fs");
const path = require("path");
const vm = require("vm");
const [moduleDir, drawingsFile, outDir] = process.argv.slice(2);
const { createCanvas } = require(path.join(moduleDir, "@napi-rs/canvas"));
const sandbox = { Math };
vm.runInNewContext(fs.readFileSync(drawingsFile, "utf8") + "\nthis.DRAWINGS = DRAWINGS;", sandbox);
sandbox.DRAWINGS.forEach((d, i) => {
  const canvas = createCanvas(200, 150);
  const ctx = canvas.getContext("2d");
  d.draw(ctx);
  fs.writeFileSync(path.join(outDir, i + ".rgba"), Buffer.from(ctx.getImageData(0, 0, 200, 150).data));
});
