// The process's one message loop.
#pragma once

#include "platform/win32/base.h"

// Runs until WM_QUIT and answers its wParam. For every message: F18 key down/up becomes
// Backspace; the file streams' thread messages go by their rule (DispatchFileStreamMessage);
// accelerators are translated for the message's own window; the rest is translated and
// dispatched.
int RunMessageLoop(HACCEL accelerators);
