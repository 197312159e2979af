// The process's one message loop.
#pragma once

#include "platform/win32/base.h"

// Runs until WM_QUIT and answers its wParam. For every message: F18 key down/up becomes
// Backspace; a file-action completion (thread message) goes back to its file stream service;
// accelerators are translated for the message's own window; the rest is translated and
// dispatched.
int RunMessageLoop(HACCEL accelerators);
