// Windows build: the platform's own declarations (see base.h).
#pragma once

#include "platform/win32/base.h"
