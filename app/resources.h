// The program's resource tables (strings, icon, accelerators, About dialog, menu), as its
// resource script would compile them.
#pragma once

#include "platform/win32/resources.h"

nubo::win32::ResourceTable AppResources();

// Hands the tables to the layer for the module; done once, before the entry point runs.
void RegisterAppResources(HINSTANCE instance);
