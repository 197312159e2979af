// The program's entry point, called by main() the way the platform calls it.
#pragma once

#include "platform/win32/base.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);
