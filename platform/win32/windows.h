// The whole desktop API subset that the shell sees, area by area; areas join as they are built.
#pragma once

#include "platform/win32/base.h"
#include "platform/win32/kernel.h"

#if __has_include("platform/win32/user.h")
#include "platform/win32/user.h"
#endif
#if __has_include("platform/win32/com.h")
#include "platform/win32/com.h"
#endif
#if __has_include("platform/win32/ole.h")
#include "platform/win32/ole.h"
#endif
#if __has_include("platform/win32/wininet.h")
#include "platform/win32/wininet.h"
#endif
#if __has_include("platform/win32/iphlpapi.h")
#include "platform/win32/iphlpapi.h"
#endif
#if __has_include("platform/win32/version.h")
#include "platform/win32/version.h"
#endif
#if __has_include("platform/win32/shellapi.h")
#include "platform/win32/shellapi.h"
#endif
