// Node.js doing the benchmark movie's stream job on the same texts: open, --bytes in writes of the
// payload texts in turn (each decoded with Buffer.from and written with fs.writeSync), close. One
// untimed pass first, as the movie's engine is warm; then the timed pass, from the open to the
// close. The file stays for the runner to compare with ours. Prints one JSON object.
'use strict';
const { readPayloads, writeHexJob, options } = require('./payloads');

const opts = options(process.argv, { payloads: '', file: '', bytes: 64 * 1024 * 1024 });
const texts = readPayloads(opts.payloads);

writeHexJob(texts, opts.file, opts.bytes);
const start = process.hrtime.bigint();
const written = writeHexJob(texts, opts.file, opts.bytes);
const ms = Number(process.hrtime.bigint() - start) / 1e6;
console.log(JSON.stringify({ bytes: written, open_to_close_ms: ms }));
