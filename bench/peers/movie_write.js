// Node.js doing the benchmark movie's stream job on the same texts: open, --bytes in writes of the
// payload texts in turn (each decoded with Buffer.from and written with fs.writeSync), close. One
// untimed pass first, as the movie's engine is warm; then the timed pass, from the open to the
// close. The file stays for the runner to compare with ours. Prints one JSON object.
'use strict';
const fs = require('fs');
const { readPayloads, options } = require('./payloads');

const opts = options(process.argv, { payloads: '', file: '', bytes: 64 * 1024 * 1024 });
const texts = readPayloads(opts.payloads);

function job() {
  const fd = fs.openSync(opts.file, 'w');
  let written = 0;
  for (let n = 0; written < opts.bytes; n++) {
    const buffer = Buffer.from(texts[n % texts.length], 'hex');
    let done = 0;
    while (done < buffer.length) done += fs.writeSync(fd, buffer, done, buffer.length - done);
    written += done;
  }
  fs.closeSync(fd);
  return written;
}

job();
const start = process.hrtime.bigint();
const written = job();
const ms = Number(process.hrtime.bigint() - start) / 1e6;
console.log(JSON.stringify({ bytes: written, open_to_close_ms: ms }));
