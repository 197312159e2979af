// The main movie's container: placed over the main window's client area, wired to the window
// commands, given the main module and the start-up parameters.
#pragma once

#include "app/app_window.h"
#include "container/flash_container.h"

// A new container for the record, configured as below; the caller stores it in the record.
IFlashContainer* CreateMainContainer(AppWindow& record);

// The configuration steps on a given container: child window over the client rectangle, host
// callback, the record's movie, then one FlashVars text per start-up parameter:
// applicationWidth, applicationHeight, screenWidth, screenHeight, macAddress (only with an
// adapter), os. Returns the container whatever the steps answered.
IFlashContainer* ConfigureMainContainer(AppWindow& record, IFlashContainer* container);
