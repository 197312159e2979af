// The update step at exit: writes the script that, once the program has ended, moves the files of
// the update folder over the program's own, and starts it. Silent on every failure.
#pragma once

void WriteAndRunUpdateScript();
