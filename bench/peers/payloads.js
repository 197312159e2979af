// Reads the payload file written by nubo_bench_payloads: one line of hex per payload.
'use strict';
const fs = require('fs');

function readPayloads(file) {
  return fs.readFileSync(file, 'latin1').split('\n').filter((line) => line.length > 0);
}

// 32-bit FNV-1a, the same as the C++ side's, over a list of buffers.
function checksum(buffers) {
  let hash = 2166136261;
  for (const buffer of buffers) {
    for (let i = 0; i < buffer.length; i++) hash = Math.imul(hash ^ buffer[i], 16777619) >>> 0;
  }
  return hash >>> 0;
}

// Writes the texts in turn, each decoded with Buffer.from and written with fs.writeSync, to a new
// file until at least `bytes` are written; answers how many were.
function writeHexJob(texts, file, bytes) {
  const fd = fs.openSync(file, 'w');
  let written = 0;
  for (let n = 0; written < bytes; n++) {
    const buffer = Buffer.from(texts[n % texts.length], 'hex');
    let done = 0;
    while (done < buffer.length) done += fs.writeSync(fd, buffer, done, buffer.length - done);
    written += done;
  }
  fs.closeSync(fd);
  return written;
}

function options(argv, defaults) {
  const out = { ...defaults };
  for (let i = 2; i + 1 < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!(key in out)) throw new Error(`unknown option ${argv[i]}`);
    out[key] = typeof defaults[key] === 'number' ? Number(argv[i + 1]) : argv[i + 1];
  }
  return out;
}

module.exports = { readPayloads, checksum, writeHexJob, options };
