// Node.js decoding the benchmark payloads with Buffer.from(hex, 'hex'), the peer of decodeHexBytes.
// Warms up, then decodes the payloads in turn for about --ms milliseconds. Prints one JSON object:
// MB/s of decoded bytes and the checksum of one pass over the payloads.
'use strict';
const { readPayloads, checksum, options } = require('./payloads');

const opts = options(process.argv, { payloads: '', ms: 300 });
const texts = readPayloads(opts.payloads);
const sum = checksum(texts.map((text) => Buffer.from(text, 'hex')));

let sink = 0;
const run = (limitNs) => {
  let bytes = 0;
  let calls = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  do {
    for (let k = 0; k < 16; k++) {
      const buffer = Buffer.from(texts[calls % texts.length], 'hex');
      sink ^= buffer[calls & 1023];
      bytes += buffer.length;
      calls++;
    }
    elapsed = process.hrtime.bigint() - start;
  } while (elapsed < limitNs);
  return { bytes, seconds: Number(elapsed) / 1e9 };
};

run(BigInt(Math.max(1, Math.round(opts.ms / 5))) * 1000000n);
const measured = run(BigInt(Math.max(1, Math.round(opts.ms))) * 1000000n);
console.log(JSON.stringify({
  mb_per_s: measured.bytes / measured.seconds / 1e6,
  checksum: sum,
  sink,
}));
