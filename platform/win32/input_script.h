// Input scripts for the headless desktop: a person's mouse and keyboard, line by line, for tests
// and for anyone automating a movie. NUBO_INPUT=<host file> gives the program's own script.
//
// Lines (screen coordinates; BUTTON is left, the default, right or middle):
//   move X Y            the cursor moves there
//   down [BUTTON]       a button goes down at the cursor; up [BUTTON] lets it go
//   click X Y [BUTTON]  move, down and up
//   wheel DY            DY notches, positive towards the user (scrolls down), to the focus window
//   key NAME            a key pressed and let go, with modifiers before it: alt+, ctrl+, shift+
//                       (key alt+shift+/, key ctrl+s, key enter, key f5); a character that needs
//                       Shift on the US layout gets it (key alt+? is Alt+Shift+/)
//   text STRING         the rest of the line typed, key by key
//   wait MS             nothing happens for MS milliseconds
//   capture FILE.png    the screen written as a PNG (a path relative to the current folder)
// Blank lines and lines starting with "#" are skipped. A bad line is reported on standard error
// with its line number and skipped.
//
// The script runs on the message loop of one thread (with NUBO_INPUT, the first thread that
// calls GetMessageW, the user-interface thread): one line each time the loop has nothing else to
// do, so the program has handled a line's input before the next line comes.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/desktop.h"

namespace nubo::win32::desktop {

struct ScriptLine {
  enum class Kind { Move, Down, Up, Click, Wheel, Key, Text, Wait, Capture };
  Kind kind = Kind::Wait;
  int line = 0;
  int x = 0, y = 0;  // Move, Click; Wheel: y is the notches; Wait: x is the milliseconds
  MouseButton button = MouseButton::Left;
  std::vector<int> keys;  // Key: the modifiers, then the key itself
  std::u16string text;    // Text
  std::string path;       // Capture
};

struct InputScript {
  std::vector<ScriptLine> lines;
  std::vector<std::string> errors;  // "line N: what is wrong"
};

InputScript ParseInputScript(std::string_view text);

// Runs a script on the calling thread's message loop from now on (replacing one that runs).
void StartInputScript(InputScript script);
// True while the calling thread's script has lines left.
bool InputScriptRunning();

}  // namespace nubo::win32::desktop

namespace nubo::win32::user {

struct ThreadQueue;
// For the message loop (messages.cpp), with StateLock() held: runs the thread's next due line
// (dropping the lock meanwhile) and answers true, or answers false and, in *due, when a line
// will be due.
bool RunInputScriptLine(std::unique_lock<std::mutex>& lock, const ThreadQueue& queue,
                        std::optional<std::chrono::steady_clock::time_point>* due);

}  // namespace nubo::win32::user
