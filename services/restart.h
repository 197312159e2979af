// "Restart": a new instance of the executable, then the end of this one.
#pragma once

// Waits (at most 10 s) for the file work the movie's calls were answered for, starts exePath as a
// new process and ends this one with exit code 0 at once: nothing else of the shutdown runs. When
// the start fails, only the debug text "CreateProcess failed!ERROR: <n>".
[[noreturn]] void RestartSelf();
