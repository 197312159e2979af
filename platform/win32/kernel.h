// The kernel part of the desktop API subset: objects and waits, files, synchronisation and
// threads, processes, text.
#pragma once

#include "platform/win32/base.h"
#include "platform/win32/files.h"
#include "platform/win32/objects.h"
#include "platform/win32/process.h"
#include "platform/win32/sync.h"
#include "platform/win32/text.h"
