// The process's one message loop.
#pragma once

#include "platform/win32/base.h"

// Runs until WM_QUIT and answers its wParam. For every message: F18 key down/up becomes
// Backspace; the file streams' worker-ended thread message is taken by their rule
// (DispatchFileStreamMessage); accelerators are translated for the message's own window; the rest
// is translated and dispatched (the file stream services' notices among them, to their own
// windows).
int RunMessageLoop(HACCEL accelerators);
