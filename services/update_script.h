// The update step at exit: writes the script that, once the program has ended, moves the files of
// the update folder over the program's own, and starts it. Silent on every failure.
#pragma once

// Lists updateDir, writes the script into the temporary folder and opens it with the script host
// (ShellExecuteW "open"). A script that could not be written whole is not started.
void WriteAndRunUpdateScript();

// True when an update waits at exit: updatePending was set, or updateDir holds an entry that the
// script will replace (UpdateScriptHandles; then updatePending becomes true as well). An entry the
// script leaves alone never makes every exit write a script.
bool UpdateIsPending();
