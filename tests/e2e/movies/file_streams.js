// Drives the file streams step by step. Each step is a group of commands dispatched back to back;
// the next step starts once every reply of the group has come. Every answer that is not "true"
// and every reply is traced, so the test sees the replies in the order they arrived.
var steps = [
  // the road: open, wait for the reply, three writes, close
  [["FileStreamOpenAsync", "road", "road.txt", "write"]],
  [["FileStreamWriteBytes", "road", "48656c6C6f"], ["FileStreamWriteBytes", "road", "2c20"],
   ["FileStreamWriteBytes", "road", "776f726c64"]],
  [["FileStreamClose", "road"]],
  // "write" over an existing file
  [["FileStreamOpenAsync", "over", "overwrite.txt", "write"]],
  [["FileStreamWriteBytes", "over", "41"]],
  [["FileStreamClose", "over"]],
  // "append" writes after the existing bytes
  [["FileStreamOpenAsync", "app", "append.bin", "append"]],
  [["FileStreamWriteBytes", "app", "0102"]],
  [["FileStreamClose", "app"]],
  // odd and empty data
  [["FileStreamOpenAsync", "odd", "odd.bin", "write"]],
  [["FileStreamWriteBytes", "odd", "ABC"]],
  [["FileStreamWriteBytes", "odd", ""]],
  [["FileStreamClose", "odd"]],
  // "read" finds only existing files and never writes
  [["FileStreamOpenAsync", "missing", "missing.txt", "read"]],
  [["FileStreamOpenAsync", "ro", "overwrite.txt", "read"]],
  [["FileStreamWriteBytes", "ro", "5a5a"]],
  [["FileStreamClose", "ro"]],
  // modes are exact, folders are not made
  [["FileStreamOpenAsync", "cap", "cap.txt", "Write"]],
  [["FileStreamOpenAsync", "deep", "no-folder\\deep.txt", "write"]],
  // a write dispatched before the open's reply has no stream yet
  [["FileStreamOpenAsync", "early", "early.txt", "write"], ["FileStreamWriteBytes", "early", "41"]],
  [["FileStreamClose", "early"]],
  // a name that is no command is taken and never answered
  [["FileNoSuchCommand", "x"]],
];

var waiting = 0;

function reply(name) {
  return function () {
    trace(name + " " + JSON.stringify(Array.prototype.slice.call(arguments)));
    if (--waiting === 0) setTimeout(run, 1);
  };
}
ExternalInterface.addCallback("FileStreamOpenAsync", reply("FileStreamOpenAsync"));
ExternalInterface.addCallback("FileStreamWriteBytes", reply("FileStreamWriteBytes"));
ExternalInterface.addCallback("FileStreamClose", reply("FileStreamClose"));

function run() {
  var group = steps.shift();
  if (!group) {
    trace("done");
    ExternalInterface.call("Close");
    return;
  }
  for (var i = 0; i < group.length; i++) {
    var known = /^FileStream(OpenAsync|WriteBytes|Close)$/.test(group[i][0]);
    if (known) waiting++;
    var answer = ExternalInterface.call.apply(null, group[i]);
    if (answer !== "true" || !known) trace("answer " + group[i][0] + " " + JSON.stringify(answer));
  }
  if (waiting === 0) setTimeout(run, 1);
}

ExternalInterface.call("createComplete");
run();
