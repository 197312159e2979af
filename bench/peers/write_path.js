// Node.js writing the same bytes as the write path, without any bridge: each 64 KiB payload decoded
// from its hex text with Buffer.from and written with fs.writeSync, from the open to the close.
// An untimed sixteenth of the job goes first to a file of its own, as ours does. Prints one JSON
// object with MB/s of bytes on disk.
'use strict';
const fs = require('fs');
const path = require('path');
const { readPayloads, writeHexJob, options } = require('./payloads');

const opts = options(process.argv, { payloads: '', dir: '.', bytes: 256 * 1024 * 1024 });
const texts = readPayloads(opts.payloads);
const file = path.join(opts.dir, 'node-write.bin');
fs.rmSync(file, { force: true });

writeHexJob(texts, `${file}.warm`, Math.max(65536, opts.bytes / 16));
fs.rmSync(`${file}.warm`, { force: true });
const start = process.hrtime.bigint();
const written = writeHexJob(texts, file, opts.bytes);
const seconds = Number(process.hrtime.bigint() - start) / 1e9;

const onDisk = fs.statSync(file).size;
fs.rmSync(file, { force: true });
if (onDisk !== written) {
  console.error(`node write: the file holds ${onDisk} bytes, ${written} were written`);
  process.exit(1);
}
console.log(JSON.stringify({ bytes: written, seconds, mb_per_s: written / seconds / 1e6 }));
