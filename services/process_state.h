// What the services read and set of the running process: its own paths and the update waiting
// for the exit. Start-up sets the paths once (and the window command Restart the flag); the
// services, the router and the tests read them here, so none of them needs the application.
#pragma once

#include <string>

extern std::u16string exePath;    // full path of the executable (Windows form)
extern std::u16string appDir;     // exePath cut after its last backslash (keeps it)
extern std::u16string updateDir;  // appDir + "update\"
extern bool updatePending;        // run the update script when the loop ends
extern bool restartAfterUpdate;   // the update script starts the program again
