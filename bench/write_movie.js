// The benchmark movie: file writes through the real program, timed inside the movie, as a movie
// author would time them. nubo_bench_movie puts two globals before this text: BENCH, the job, and
// CHUNKS, the hex texts to write (made before the clock starts). One JSON line goes out at the end,
// then the movie closes the program.
//
//   BENCH.mode "stream":  open, BENCH.bytes in writes of the chunks in turn with BENCH.window in
//                         flight, close; timed from the open call to the close reply, and every
//                         write call from ExternalInterface.call to its return. An untimed
//                         sixteenth of the job goes first to BENCH.path + ".warm", so the timed
//                         job runs as in a program that has written before (its heap grown to
//                         what the writes in flight need), as Node's peer runs warm.
//   BENCH.mode "sizes":   one write at a time of each size in BENCH.sizes (bytes), BENCH.repeat
//                         times each; per size the median time from the call to its return and to
//                         its reply.
//   BENCH.mode "latency": BENCH.count writes of 16 bytes one at a time, each from the call to its
//                         reply.
var KEY = "bench";
var now = function () { return performance.now(); };
var handlers = {};
var done = false;

function percentile(samples, fraction) {
  var sorted = samples.slice().sort(function (a, b) { return a - b; });
  return sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))];
}

function finish(result) {
  if (done) return;
  done = true;
  trace(JSON.stringify(result));
  ExternalInterface.call("Close");
}

function fail(why) { finish({ error: why }); }

ExternalInterface.addCallback("FileStreamOpenAsync", function (key, ok) {
  if (key !== KEY || ok !== "true") return fail("the open failed");
  handlers.opened();
});
ExternalInterface.addCallback("FileStreamWriteBytes", function (key, ok, count) {
  if (key !== KEY || ok !== "true") return fail("a write failed");
  handlers.written(Number(count));
});
ExternalInterface.addCallback("FileStreamClose", function (key, ok) {
  if (key !== KEY || ok !== "true") return fail("the close failed");
  handlers.closed();
});

function open(path) { ExternalInterface.call("FileStreamOpenAsync", KEY, path || BENCH.path, "write"); }
function close() { ExternalInterface.call("FileStreamClose", KEY); }
function write(text) { ExternalInterface.call("FileStreamWriteBytes", KEY, text); }

function stream(path, bytesToWrite, then) {
  var total = Math.ceil(bytesToWrite / (CHUNKS[0].length / 2));
  var sent = 0, replied = 0, bytes = 0, started = 0;
  var calls = [];
  function send() {
    var text = CHUNKS[sent % CHUNKS.length];
    var before = now();
    write(text);
    calls.push((now() - before) * 1000);
    sent++;
  }
  handlers.opened = function () {
    for (var i = 0; i < BENCH.window && sent < total; i++) send();
  };
  handlers.written = function (count) {
    bytes += count;
    replied++;
    if (sent < total) send();
    else if (replied === total) close();
  };
  handlers.closed = function () {
    var ms = now() - started;
    then({ bytes: bytes, writes: replied, open_to_close_ms: ms, call_p50_us: percentile(calls, 0.5),
           call_p99_us: percentile(calls, 0.99), call_max_us: percentile(calls, 1) });
  };
  started = now();
  open(path);
}

function warmThenStream() {
  stream(BENCH.path + ".warm", BENCH.bytes / 16, function () { stream(BENCH.path, BENCH.bytes, finish); });
}

// A text of n hex characters cut from the chunks laid end to end.
function hexOf(n) {
  var text = CHUNKS[0];
  while (text.length < n) text = text + text;
  return text.length === n ? text : text.substring(0, n);
}

function sizes() {
  var results = [];
  var index = 0, round = 0, text = "", calls = [], replies = [], before = 0, returned = 0;
  function next() {
    if (round === BENCH.repeat) {
      results.push({ bytes: BENCH.sizes[index], call_us: percentile(calls, 0.5), reply_us: percentile(replies, 0.5) });
      index++;
      round = 0;
      calls = [];
      replies = [];
      text = "";
      if (index === BENCH.sizes.length) return close();
    }
    if (text === "") text = hexOf(2 * BENCH.sizes[index]);
    before = now();
    write(text);
    returned = now();
    calls.push((returned - before) * 1000);
  }
  handlers.opened = next;
  handlers.written = function (count) {
    replies.push((now() - before) * 1000);
    if (count !== BENCH.sizes[index]) return fail("a write of " + BENCH.sizes[index] + " bytes wrote " + count);
    round++;
    next();
  };
  handlers.closed = function () { finish({ sizes: results }); };
  open();
}

function latency() {
  var text = hexOf(32), warmUp = 50, sent = 0, before = 0, replies = [];
  function next() {
    if (sent === BENCH.count + warmUp) return close();
    sent++;
    before = now();
    write(text);
  }
  handlers.opened = next;
  handlers.written = function (count) {
    if (sent > warmUp) replies.push((now() - before) * 1000);
    if (count !== 16) return fail("a small write wrote " + count);
    next();
  };
  handlers.closed = function () {
    finish({ count: replies.length, reply_p50_us: percentile(replies, 0.5), reply_p99_us: percentile(replies, 0.99) });
  };
  open();
}

ExternalInterface.call("createComplete");
if (BENCH.mode === "stream") warmThenStream();
else if (BENCH.mode === "sizes") sizes();
else if (BENCH.mode === "latency") latency();
else fail("no such mode: " + BENCH.mode);
