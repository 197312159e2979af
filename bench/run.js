// Runs every benchmark and prints one table.
//
//   node bench/run.js --build <build dir> [--reps N] [--smoke]
//
// The machines are shared and noisy, so the figures are taken in rounds: each round runs every
// program once, ours and the figure it is compared with one right after the other (which goes first
// alternates from round to round), and every ratio is taken within its round. The table gives the median, the minimum and the maximum over the
// rounds (over every run, for the start-up). --smoke runs one round on tiny sizes, only to show the
// programs still work: its figures mean nothing. A program that fails, or a peer that decodes or
// writes other bytes than ours, ends the run with status 1; a time never does.
//
// Figures marked [program] are the real nubocontainer playing bench/write_movie.js, timed inside
// the movie; [harness] ones run the shell's parts in a benchmark program of their own.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const args = process.argv.slice(2);
const flag = (name) => args.includes(name);
const value = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};

const smoke = flag('--smoke');
const build = path.resolve(value('--build', path.join(__dirname, '..', 'build-bench')));
const reps = smoke ? 1 : Math.max(5, Number(value('--reps', 5)));
const bin = (name) => path.join(build, 'bench', name);
const peer = (name) => path.join(__dirname, 'peers', name);
const work = path.join(build, 'bench-work');
// The program's figures are the headless desktop's, whatever X server the display figures use;
// the display benchmark chooses the SDL display for itself.
process.env.NUBO_DISPLAY = 'headless';
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

const MiB = 1024 * 1024;
const size = smoke
  ? { writeBytes: 4 * MiB, count: 20, minTime: 0.001, decodeMs: 5, startupRuns: 1, frames: 5, presses: 20,
      movieBytes: 4 * MiB, movieSizes: [16, 4096, 65536, 1 * MiB], movieRepeat: 1 }
  : { writeBytes: 256 * MiB, count: 2000, minTime: 0.3, decodeMs: 300, startupRuns: 5, frames: 300, presses: 1000,
      movieBytes: 64 * MiB, movieSizes: [16, 256, 4096, 65536, 1 * MiB, 16 * MiB], movieRepeat: 5 };
// The one core both threads share in the pinned latency runs.
const pinCore = String(os.cpus().length - 1);
// The buffers one large write's text goes through on its way to the file: the request the control
// builds from the movie's string (the BSTR of the event) and the argument the router copies out of
// it; the hex is then decoded over the argument itself.
const roadCopies = 2;

function run(program, programArgs) {
  try {
    return execFileSync(program, programArgs, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'], maxBuffer: 64 * MiB });
  } catch (error) {
    console.error(`bench: ${path.basename(program)} ${programArgs.join(' ')} failed (${error.status ?? error.signal})`);
    process.exit(1);
  }
}
const lastJson = (text) => JSON.parse(text.trim().split('\n').pop());

// The payload file the Node.js peers read: the same texts our benchmarks decode.
const payloads = path.join(work, 'payloads.hex');
const payloadInfo = lastJson(run(bin('nubo_bench_payloads'), ['--out', payloads]));

// samples[metric] holds one value per round (a list per round for the start-up runs).
const samples = {};
const add = (metric, v) => (samples[metric] ??= []).push(v);

function codecRound() {
  const out = JSON.parse(run(bin('nubo_bench_codec'), [
    '--benchmark_format=json', `--benchmark_min_time=${size.minTime}`, '--benchmark_repetitions=1',
    '--benchmark_enable_random_interleaving=true',
  ]));
  for (const b of out.benchmarks) {
    if (b.run_type && b.run_type !== 'iteration') continue;
    if (b.error_occurred) {
      console.error(`bench: ${b.name}: ${b.error_message}`);
      process.exit(1);
    }
    add(`${b.name}:calls`, b.items_per_second);
    add(`${b.name}:mbps`, b.bytes_per_second / 1e6);
  }
}

function decodePeerRound() {
  const out = lastJson(run(process.execPath, [peer('hex_decode.js'), '--payloads', payloads, '--ms', String(size.decodeMs)]));
  if (out.checksum !== payloadInfo.checksum) {
    console.error(`bench: Node decoded other bytes (checksum ${out.checksum}, payloads ${payloadInfo.checksum})`);
    process.exit(1);
  }
  add('decode/node:mbps', out.mb_per_s);
}

// Runs ours and its peer in the order of the round: ours first in even rounds, the peer first in odd.
function inTurn(round, ours, peer) {
  if (round % 2 === 0) return [ours(), peer()];
  const p = peer();
  return [ours(), p];
}

const movieProgram = (job, extra = []) => lastJson(run(bin('nubo_bench_movie'), [
  '--exe', path.join(build, 'bin', 'nubocontainer'), '--movie', path.join(__dirname, 'write_movie.js'),
  '--payloads', payloads, '--dir', work, '--job', JSON.stringify(job), ...extra,
]));
const windowsPath = (hostPath) => `Z:${path.resolve(hostPath).replace(/\//g, '\\')}`;

// Byte for byte, a piece at a time: a program forked from here would count this process's memory
// as its own peak (the kernel's peak resident memory survives the exec).
function sameFiles(first, second) {
  const fa = fs.openSync(first, 'r');
  const fb = fs.openSync(second, 'r');
  const a = Buffer.alloc(MiB);
  const b = Buffer.alloc(MiB);
  try {
    for (;;) {
      const na = fs.readSync(fa, a, 0, MiB, null);
      const nb = fs.readSync(fb, b, 0, MiB, null);
      if (na !== nb || !a.subarray(0, na).equals(b.subarray(0, nb))) return false;
      if (na === 0) return true;
    }
  } finally {
    fs.closeSync(fa);
    fs.closeSync(fb);
  }
}

// The movie's stream job beside Node's on the same texts, and the two files compared byte for byte.
function movieStreamRound(round) {
  const oursFile = path.join(work, 'movie-stream.bin');
  const nodeFile = path.join(work, 'node-stream.bin');
  const [ours, node] = inTurn(round,
    () => movieProgram({ mode: 'stream', bytes: size.movieBytes, window: 8, path: windowsPath(oursFile) }),
    () => {
      const start = process.hrtime.bigint();
      const out = lastJson(run(process.execPath, [peer('movie_write.js'), '--payloads', payloads, '--file', nodeFile,
        '--bytes', String(size.movieBytes)]));
      out.wall_ms = Number(process.hrtime.bigint() - start) / 1e6;
      return out;
    });
  if (fs.statSync(oursFile).size !== size.movieBytes || !sameFiles(oursFile, nodeFile)) {
    console.error(`bench: the movie's file (${fs.statSync(oursFile).size} bytes) is not Node's`);
    process.exit(1);
  }
  fs.rmSync(oursFile);
  fs.rmSync(`${oursFile}.warm`, { force: true });
  fs.rmSync(nodeFile);
  add('movie/ours:mbps', size.movieBytes / ours.movie.open_to_close_ms / 1e3);
  add('movie/node:mbps', size.movieBytes / node.open_to_close_ms / 1e3);
  add('movie/ours:wall', ours.wall_ms);
  add('movie/node:wall', node.wall_ms);
  add('movie/ours:call_p50', ours.movie.call_p50_us);
  add('movie/ours:call_p99', ours.movie.call_p99_us);
  add('movie/ours:rss', ours.peak_rss_mib);
}

// One write at a time of each size, and the plain copy of the largest one's text.
function movieSizesRound(round) {
  const file = path.join(work, 'movie-sizes.bin');
  const largest = size.movieSizes[size.movieSizes.length - 1];
  const [ours, copy] = inTurn(round,
    () => movieProgram({ mode: 'sizes', sizes: size.movieSizes, repeat: size.movieRepeat, path: windowsPath(file) },
      ['--chunks', '1']),
    () => lastJson(run(bin('nubo_bench_copy'), ['--chars', String(2 * largest), '--buffers', String(roadCopies)])));
  const expected = size.movieSizes.reduce((sum, n) => sum + n, 0) * size.movieRepeat;
  if (fs.statSync(file).size !== expected) {
    console.error(`bench: the sizes movie's file holds ${fs.statSync(file).size} bytes, not ${expected}`);
    process.exit(1);
  }
  fs.rmSync(file);
  for (const s of ours.movie.sizes) {
    add(`sizes/${s.bytes}:call`, s.call_us);
    add(`sizes/${s.bytes}:reply`, s.reply_us);
    add(`sizes/${s.bytes}:per_char`, (s.call_us * 1e3) / (2 * s.bytes));
    add(`sizes/${s.bytes}:reply_per_char`, (s.reply_us * 1e3) / (2 * s.bytes));
  }
  const biggest = ours.movie.sizes[ours.movie.sizes.length - 1];
  add('sizes/largest:ms', biggest.call_us / 1e3);
  add('sizes/largest:reply_ms', biggest.reply_us / 1e3);
  add('sizes/copy:ms', copy.ms);
}

let writeWindow = 0;
function writePathRound(round) {
  const bytes = String(size.writeBytes);
  const [ours, [node, raw]] = inTurn(round,
    () => lastJson(run(bin('nubo_bench_write_path'), ['--mode', 'throughput', '--dir', work, '--bytes', bytes])),
    () => [lastJson(run(process.execPath, [peer('write_path.js'), '--payloads', payloads, '--dir', work, '--bytes', bytes])),
      lastJson(run(bin('nubo_bench_raw_write'), ['--dir', work, '--bytes', bytes]))]);
  add('write/ours:mbps', ours.mb_per_s);
  add('write/ours:dispatch_p50', ours.dispatch_p50_us);
  add('write/ours:dispatch_p99', ours.dispatch_p99_us);
  add('write/ours:rss', ours.peak_rss_mib);
  writeWindow = ours.window;
  add('write/node:mbps', node.mb_per_s);
  add('write/raw:mbps', raw.mb_per_s);
}

// Small writes' replies beside the bare hand-off, with every thread on one core and unpinned; the
// harness and the real program.
function latencyRound(round) {
  const count = String(size.count);
  for (const pinned of [true, false]) {
    const pin = pinned ? ['--cpu', pinCore] : [];
    const kind = pinned ? 'pinned' : 'free';
    const [ours, bare] = inTurn(round,
      () => lastJson(run(bin('nubo_bench_write_path'), ['--mode', 'latency', '--dir', work, '--count', count, ...pin])),
      () => lastJson(run(bin('nubo_bench_handoff'), ['--count', count, ...pin])));
    const movie = movieProgram({ mode: 'latency', count: size.count, path: windowsPath(path.join(work, 'movie-latency.bin')) }, pin);
    add(`reply/${kind}/ours:p50`, ours.reply_p50_us);
    add(`reply/${kind}/ours:p99`, ours.reply_p99_us);
    add(`reply/${kind}/bare:p50`, bare.p50_us);
    add(`reply/${kind}/bare:p99`, bare.p99_us);
    add(`reply/${kind}/movie:p50`, movie.movie.reply_p50_us);
  }
}

function startupRound() {
  const out = lastJson(run(bin('nubo_bench_startup'), [
    '--exe', path.join(build, 'bin', 'nubocontainer'), '--movie', path.join(__dirname, 'startup_movie.js'),
    '--dir', work, '--node', process.execPath, '--runs', String(size.startupRuns),
  ]));
  add('startup/ours:first', out.first_call_ms);
  add('startup/ours:exit', out.exit_ms);
  add('startup/node:exit', out.node_ms);
}

function inputRound() {
  const present = lastJson(run(bin('nubo_bench_input'), ['--mode', 'present', '--count', String(size.frames), '--dir', work]));
  const press = lastJson(run(bin('nubo_bench_input'), ['--mode', 'mousedown', '--count', String(size.presses), '--dir', work]));
  add('present/ours:p50', present.present_p50_ms);
  add('present/ours:p99', present.present_p99_ms);
  add('mousedown/ours:p50', press.mousedown_p50_us);
  add('mousedown/ours:p99', press.mousedown_p99_us);
}

// A full 1920 x 1080 frame drawn by a movie, and the same frame in the reference renderer.
const referenceModules = path.join(build, 'reference', 'node_modules');
const middle = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
function canvasRound(round) {
  const frames = String(smoke ? 1 : 10);
  const [ours, skia] = inTurn(round,
    () => lastJson(run(bin('nubo_bench_canvas'), ['--movie', path.join(__dirname, 'frame_movie.js'), '--frames', frames])),
    () => lastJson(run(process.execPath, [peer('canvas_frame.js'), '--modules', referenceModules, '--frames', frames])));
  add('frame/ours:ms', middle(ours.frame_ms));
  add('frame/skia:ms', middle(skia.frame_ms));
}

// On the X server scripts/bench.sh starts (DISPLAY): present, pointer and idle (display_bench.cpp).
const onDisplay = Boolean(process.env.DISPLAY);
function displayRound() {
  if (!onDisplay) return;
  const bench = (mode, extra) => lastJson(run(bin('nubo_bench_display'), ['--mode', mode, '--dir', work, ...extra]));
  const present = bench('present', ['--count', String(size.frames)]);
  const pointer = bench('pointer', ['--count', String(size.presses / 4)]);
  const idle = bench('idle', ['--exe', path.join(build, 'bin', 'nubocontainer'), '--seconds', smoke ? '1' : '10']);
  add('display/present:p50', present.present_p50_ms);
  add('display/present:p99', present.present_p99_ms);
  add('display/pointer:p50', pointer.pointer_p50_us / 1e3);
  add('display/pointer:p99', pointer.pointer_p99_us / 1e3);
  add('display/idle:percent', idle.idle_cpu_percent);
}

const rounds = [writePathRound, movieStreamRound, movieSizesRound, latencyRound, startupRound, inputRound, canvasRound,
  displayRound];
for (let r = 0; r < reps; r++) {
  process.stderr.write(`bench: round ${r + 1} of ${reps}\n`);
  const decoding = r % 2 === 0 ? [codecRound, decodePeerRound] : [decodePeerRound, codecRound];
  for (const round of [...decoding, ...rounds]) round(r);
}

// --- the table ---

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const flat = (metric) => samples[metric].flat();
const stats = (xs) => ({ median: median(xs), min: Math.min(...xs), max: Math.max(...xs) });

// A ratio within each round (each run, for the start-up), then its median, minimum and maximum.
function ratio(top, bottom, f = (a, b) => a / b) {
  const a = samples[top];
  const b = samples[bottom];
  const each = a.flatMap((x, i) => (Array.isArray(x) ? x.map((y, k) => f(y, b[i][k])) : [f(x, b[i])]));
  return stats(each);
}

const num = (v) => {
  const a = Math.abs(v);
  if (a >= 1e6) return `${(v / 1e6).toFixed(2)}M`;
  if (a >= 1e4) return `${(v / 1e3).toFixed(1)}k`;
  if (a >= 100) return v.toFixed(0);
  if (a >= 10) return v.toFixed(1);
  return v.toFixed(2);
};
const fig = (s, unit) => `${num(s.median)} [${num(s.min)}..${num(s.max)}] ${unit}`;
const times = (s) => `${s.median.toFixed(2)}x [${s.min.toFixed(2)}..${s.max.toFixed(2)}]`;
const percent = (s) => `${(s.median * 100).toFixed(0)}% [${(s.min * 100).toFixed(0)}..${(s.max * 100).toFixed(0)}]`;
const plus = (s) => `+${(s.median * 100).toFixed(0)}% [${(s.min * 100).toFixed(0)}..${(s.max * 100).toFixed(0)}]`;

const rows = [];
// A smoke run judges no goal: its sizes are too small for any figure to mean something.
const verdict = (met) => (met === undefined || smoke ? '' : met ? 'yes' : 'NO');
const row = (figure, ours, beside, cmp, goal, met) => rows.push([figure, ours, beside, cmp, goal, verdict(met)]);
const st = (metric) => stats(flat(metric));

for (const kind of ['small', 'large']) {
  const r = ratio(`parse/${kind}/ours:calls`, `parse/${kind}/pugixml:calls`);
  const label = kind === 'small' ? 'parse, small request (3 short args)' : 'parse, large request (128 Ki hex chars)';
  row(`${label}: calls/s`, fig(st(`parse/${kind}/ours:calls`), '/s'), `pugixml ${fig(st(`parse/${kind}/pugixml:calls`), '/s')}`,
    times(r), '>= 4x pugixml', r.median >= 4);
  row(`${label}: MB/s of UTF-16 text`, fig(st(`parse/${kind}/ours:mbps`), 'MB/s'), `pugixml ${fig(st(`parse/${kind}/pugixml:mbps`), 'MB/s')}`,
    '', '', undefined);
}
{
  const r = ratio('parse/small/ours:calls', 'route/small/ours:calls', (parse, route) => parse / route - 1);
  row('route a small call to the host callback', fig(st('route/small/ours:calls'), 'calls/s'),
    `parse alone ${fig(st('parse/small/ours:calls'), 'calls/s')}`, `router adds ${plus(r)}`, '<= +50%', r.median <= 0.5);
}
{
  const r = ratio('decode/64KiB/ours:mbps', 'decode/node:mbps');
  row('decodeHexBytes, 64 KiB payloads', fig(st('decode/64KiB/ours:mbps'), 'MB/s'), `Node Buffer.from ${fig(st('decode/node:mbps'), 'MB/s')}`,
    times(r), '>= 1.5x Node', r.median >= 1.5);
}
{
  const mib = Math.round(size.writeBytes / MiB);
  const node = ratio('write/ours:mbps', 'write/node:mbps');
  const raw = ratio('write/ours:mbps', 'write/raw:mbps');
  row(`[harness] write path, ${mib} MiB in 64 KiB writes, ${writeWindow} in flight`, fig(st('write/ours:mbps'), 'MB/s'), `Node writeSync ${fig(st('write/node:mbps'), 'MB/s')}`,
    times(node), '>= 1.0x Node', node.median >= 1.0);
  row('', '', `raw write(2) ${fig(st('write/raw:mbps'), 'MB/s')}`, `${percent(raw)} of raw`, '>= 25% of raw', raw.median >= 0.25);
  row('[harness] owner thread: routing one 64 KiB write, p50', fig(st('write/ours:dispatch_p50'), 'us'), '-', '', '', undefined);
  row('[harness] owner thread: routing one 64 KiB write, p99', fig(st('write/ours:dispatch_p99'), 'us'), '-', '', '<= 100 us',
    median(flat('write/ours:dispatch_p99')) <= 100);
  row('[harness] peak resident memory, write path', fig(st('write/ours:rss'), 'MiB'), '-', '', '<= 100 MiB', median(flat('write/ours:rss')) <= 100);
}
{
  const mib = Math.round(size.movieBytes / MiB);
  const node = ratio('movie/ours:mbps', 'movie/node:mbps');
  row(`[program] movie writes ${mib} MiB in 64 KiB writes, 8 in flight: open to close`, fig(st('movie/ours:mbps'), 'MB/s'),
    `Node, same texts ${fig(st('movie/node:mbps'), 'MB/s')}`, times(node), '>= 1.0x Node', node.median >= 1.0);
  row('', 'file identical to Node\'s', 'compared byte for byte', '', '', undefined);
  row('[program] the same job, whole process: spawn to exit', fig(st('movie/ours:wall'), 'ms'),
    `Node process, with its warm-up pass ${fig(st('movie/node:wall'), 'ms')}`, '', '', undefined);
  row('[program] movie\'s thread per 64 KiB call, p50', fig(st('movie/ours:call_p50'), 'us'), '-', '', '', undefined);
  row('[program] movie\'s thread per 64 KiB call, p99', fig(st('movie/ours:call_p99'), 'us'), '-', '', '<= 150 us',
    median(flat('movie/ours:call_p99')) <= 150);
  row(`[program] peak resident memory, ${mib} MiB job`, fig(st('movie/ours:rss'), 'MiB'), '-', '', `<= ${mib} MiB`,
    median(flat('movie/ours:rss')) <= mib);
}
{
  const sizeName = (bytes) => (bytes >= MiB ? `${bytes / MiB} MiB` : bytes >= 1024 ? `${bytes / 1024} KiB` : `${bytes} B`);
  // The call is the road from the movie's string to the worker's queue (every copy the text goes
  // through); the reply comes once the worker has decoded the text and written the file.
  for (const bytes of size.movieSizes) {
    row(`[program] one write of ${sizeName(bytes)} (${2 * bytes} hex chars): the call`, fig(st(`sizes/${bytes}:call`), 'us'),
      `per character ${fig(st(`sizes/${bytes}:per_char`), 'ns')}`, '', '', undefined);
    row('', `to its reply ${fig(st(`sizes/${bytes}:reply`), 'us')}`,
      `per character ${fig(st(`sizes/${bytes}:reply_per_char`), 'ns')}`, '', '', undefined);
  }
  const largest = size.movieSizes[size.movieSizes.length - 1];
  const copy = ratio('sizes/largest:ms', 'sizes/copy:ms');
  row(`[program] one write of ${sizeName(largest)}, the call: ${roadCopies} copies of the text (8 before)`, fig(st('sizes/largest:ms'), 'ms'),
    `plain copy through ${roadCopies} buffers ${fig(st('sizes/copy:ms'), 'ms')}`, times(copy), '<= 2x copy', copy.median <= 2);
  // Linear: from 64 KiB up, where the call's fixed cost no longer counts, a character costs no
  // more in a larger write.
  const base = size.movieSizes.includes(65536) ? 65536 : size.movieSizes[0];
  const growth = ratio(`sizes/${largest}:per_char`, `sizes/${base}:per_char`);
  row(`[program] the call's cost per character, ${sizeName(largest)} beside ${sizeName(base)}`, fig(st(`sizes/${largest}:per_char`), 'ns'),
    `${sizeName(base)} ${fig(st(`sizes/${base}:per_char`), 'ns')}`, times(growth), '<= 2x', growth.median <= 2);
}
for (const kind of ['pinned', 'free']) {
  const where = kind === 'pinned' ? `both threads on core ${pinCore}` : 'unpinned';
  const r = ratio(`reply/${kind}/ours:p50`, `reply/${kind}/bare:p50`);
  row(`[harness] reply latency, small write, p50, ${where}`, fig(st(`reply/${kind}/ours:p50`), 'us'),
    `bare hand-off ${fig(st(`reply/${kind}/bare:p50`), 'us')}`, times(r), '<= 2x hand-off', r.median <= 2);
  const r99 = ratio(`reply/${kind}/ours:p99`, `reply/${kind}/bare:p99`);
  row(`[harness] reply latency, small write, p99, ${where}`, fig(st(`reply/${kind}/ours:p99`), 'us'),
    `bare hand-off ${fig(st(`reply/${kind}/bare:p99`), 'us')}`, times(r99), '', undefined);
  const m = ratio(`reply/${kind}/movie:p50`, `reply/${kind}/bare:p50`);
  row(`[program] reply latency, 16-byte write, p50, ${where}`, fig(st(`reply/${kind}/movie:p50`), 'us'),
    `bare hand-off ${fig(st(`reply/${kind}/bare:p50`), 'us')}`, times(m), '', undefined);
}
{
  const r = ratio('startup/ours:first', 'startup/node:exit');
  row('[program] start-up to the first call (per run)', fig(st('startup/ours:first'), 'ms'), `node -e 0 ${fig(st('startup/node:exit'), 'ms')}`,
    times(r), '<= 1x Node', r.median <= 1);
  const e = ratio('startup/ours:exit', 'startup/node:exit');
  row('[program] start-up to the exit after "Close"', fig(st('startup/ours:exit'), 'ms'), '', times(e), '', undefined);
}

{
  row('present a 1920 x 1080 frame into its window (StretchDIBits in WM_PAINT), p50', fig(st('present/ours:p50'), 'ms'),
    '-', '', '<= 2 ms', median(flat('present/ours:p50')) <= 2);
  row('present a 1920 x 1080 frame, p99', fig(st('present/ours:p99'), 'ms'), '-', '', '', undefined);
  row('headless mouse-down to the movie\'s handler, p50', fig(st('mousedown/ours:p50'), 'us'), '-', '', '', undefined);
  row('headless mouse-down to the movie\'s handler, p99', fig(st('mousedown/ours:p99'), 'us'), '-', '', '<= 1 ms',
    median(flat('mousedown/ours:p99')) <= 1000);
}
{
  const r = ratio('frame/ours:ms', 'frame/skia:ms');
  row('canvas: a 1920 x 1080 frame (fill, 200 shapes, 40 text lines)', fig(st('frame/ours:ms'), 'ms'),
    `@napi-rs/canvas ${fig(st('frame/skia:ms'), 'ms')}`, times(r), '<= 2x @napi-rs/canvas', r.median <= 2);
}

if (onDisplay) {
  const xvfb = '[Xvfb, SDL display]';
  row(`${xvfb} a 1920 x 1080 frame from WM_PAINT to the X server, p50`, fig(st('display/present:p50'), 'ms'), '-', '',
    '<= 4 ms', median(flat('display/present:p50')) <= 4);
  row(`${xvfb} the same, p99`, fig(st('display/present:p99'), 'ms'), '-', '', '', undefined);
  row(`${xvfb} XTest press to the movie's mousedown handler, p50`, fig(st('display/pointer:p50'), 'ms'), '-', '', '',
    undefined);
  row(`${xvfb} XTest press to the movie's mousedown handler, p99`, fig(st('display/pointer:p99'), 'ms'), '-', '',
    '<= 10 ms', median(flat('display/pointer:p99')) <= 10);
  row(`${xvfb} idle shell on the demo, CPU over ${smoke ? 1 : 10} s`, fig(st('display/idle:percent'), '% of a core'),
    '-', '', '<= 1%', median(flat('display/idle:percent')) <= 1);
} else {
  row('[Xvfb, SDL display] present, pointer, idle', 'not measured: no X server (DISPLAY)', '', '', '', undefined);
}

const header = ['figure', 'ours: median [min..max]', 'beside it, same run', 'ratio: median [min..max]', 'goal', 'met'];
const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
const line = (cells) => `| ${cells.map((c, i) => c.padEnd(widths[i])).join(' | ')} |`;
console.log(smoke ? 'Benchmarks (smoke: one round on tiny sizes; the figures mean nothing)' :
  `Benchmarks: ${reps} rounds (start-up: ${reps * size.startupRuns} runs), release build in ${build}`);
console.log(line(header));
console.log(`|${widths.map((w) => '-'.repeat(w + 2)).join('|')}|`);
for (const r of rows) console.log(line(r));
fs.rmSync(work, { recursive: true, force: true });
