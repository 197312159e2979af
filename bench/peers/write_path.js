// Node.js writing the same bytes as the write path, without any bridge: each 64 KiB payload decoded
// from its hex text with Buffer.from and written with fs.writeSync, from the open to the close.
// Prints one JSON object with MB/s of bytes on disk.
'use strict';
const fs = require('fs');
const path = require('path');
const { readPayloads, options } = require('./payloads');

const opts = options(process.argv, { payloads: '', dir: '.', bytes: 256 * 1024 * 1024 });
const texts = readPayloads(opts.payloads);
const file = path.join(opts.dir, 'node-write.bin');
fs.rmSync(file, { force: true });

const start = process.hrtime.bigint();
const fd = fs.openSync(file, 'w');
let written = 0;
for (let n = 0; written < opts.bytes; n++) {
  const buffer = Buffer.from(texts[n % texts.length], 'hex');
  let done = 0;
  while (done < buffer.length) done += fs.writeSync(fd, buffer, done, buffer.length - done);
  written += done;
}
fs.closeSync(fd);
const seconds = Number(process.hrtime.bigint() - start) / 1e9;

const onDisk = fs.statSync(file).size;
fs.rmSync(file, { force: true });
if (onDisk !== written) {
  console.error(`node write: the file holds ${onDisk} bytes, ${written} were written`);
  process.exit(1);
}
console.log(JSON.stringify({ bytes: written, seconds, mb_per_s: written / seconds / 1e6 }));
