// What the services read and set of the running process: its own paths and the update waiting
// for the exit. Start-up sets the paths once (and the window command Restart the flag); the
// services, the router and the tests read them here, so none of them needs the application.
#pragma once

#include <string>

#include "platform/win32/base.h"

extern std::u16string exePath;    // full path of the executable (Windows form)
extern std::u16string appDir;     // exePath cut after its last backslash (keeps it)
extern std::u16string updateDir;  // appDir + "update\"
extern bool updatePending;        // run the update script when the loop ends
extern bool restartAfterUpdate;   // the update script starts the program again

// Waits at most the time given until the work the file stream services accepted is done (false
// when the time ran out); start-up sets it, Restart calls it before the process ends. None when
// nothing accepts such work.
extern bool (*finishAcceptedFileWork)(DWORD milliseconds);
